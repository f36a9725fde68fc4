/*
 * Builds the row of run controls and keeps it in step with RunControl and the window model. User
 * actions flow outwards: button clicks call RunControl directly, while ticks, the list and the
 * scroll bar store their value in RunControl or the model. State flows back only through refresh,
 * which has to be called after that state changes elsewhere. The constructor creates the controls,
 * then connects them, then calls refresh, so filling them in triggers no handler.
 */
#include "ide/RunControlWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ide/RunControl.h"
#include "memory/Machine.h"
#include "window/WindowModel.h"

namespace tarn {

RunControlWidget::RunControlWidget(RunControl& Run, WindowModel& Model, QWidget* Parent)
    : QWidget(Parent), run_(Run), model_(Model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  // Each call appends to the row at once, so the order of creation below is the order from left to
  // right.
  const auto button = [this, row](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Clicks leave no focus on the button, so keys reach the machine.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  combMachineType = new QComboBox(this);
  combMachineType->setObjectName("combMachineType");
  // Adds captions by ascending listIndex, whatever the order of kMachineList, because a row number
  // is used directly as model_.combMachineType. The listIndex values must run from 0 without gaps,
  // or later rows would stand for the wrong number.
  for (int item = 0; item < kMachineCount; ++item)
    for (const MachineListEntry& e : kMachineList)
      if (e.listIndex == item)
        combMachineType->addItem(
            QString::fromUtf8(e.caption.data(), static_cast<int>(e.caption.size())));
  combMachineType->setFocusPolicy(Qt::NoFocus);
  row->addWidget(combMachineType);
  btnReset = button("btnReset", "Reset Z80");
  cbColdReset = new QCheckBox("Cold", this);
  cbColdReset->setObjectName("cbColdReset");
  row->addWidget(cbColdReset);
  btnRun = button("btnRun", "RUN");
  btnStep = button("btnStep", "Step");
  btnEmulate = button("btnEmulate", "Emulate");

  rgSpeedSel = new QGroupBox("Emulation speed", this);
  rgSpeedSel->setObjectName("rgSpeedSel");
  auto* speed = new QHBoxLayout(rgSpeedSel);
  rbSpeedNormal = new QRadioButton("Normal", rgSpeedSel);
  rbSpeedFlatOut = new QRadioButton("Flat Out", rgSpeedSel);
  rbSpeedNormal->setChecked(true);
  speed->addWidget(rbSpeedNormal);
  speed->addWidget(rbSpeedFlatOut);
  row->addWidget(rgSpeedSel);

  auto* boxes = new QVBoxLayout;
  cbEmulateTrapping = new QCheckBox("Trap on error", this);
  cbFollowExecution = new QCheckBox("Follow Execution", this);
  boxes->addWidget(cbEmulateTrapping);
  boxes->addWidget(cbFollowExecution);
  row->addLayout(boxes);
  auto* rate = new QVBoxLayout;
  rate->addWidget(new QLabel("Display update rate", this));
  sbDisplayUpdateRate = new QScrollBar(Qt::Horizontal, this);
  sbDisplayUpdateRate->setObjectName("sbDisplayUpdateRate");
  sbDisplayUpdateRate->setRange(1, 10);
  sbDisplayUpdateRate->setMinimumWidth(100);
  rate->addWidget(sbDisplayUpdateRate);
  row->addLayout(rate);
  row->addStretch(1);

  // Connected after the rows are added, since the first addItem moves the index from -1 to 0. A
  // negative index means no selection, and an unchanged one needs no machine change. The model is
  // written first because combMachineTypeChange receives no argument.
  connect(combMachineType, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (item < 0 || item == model_.combMachineType) return;
    model_.combMachineType = item;
    run_.combMachineTypeChange();
  });
  connect(btnReset, &QPushButton::clicked, this, [this] { run_.btnResetClick(); });
  connect(btnRun, &QPushButton::clicked, this, [this] { run_.EmulatorRun(); });
  connect(btnStep, &QPushButton::clicked, this, [this] { run_.EmulatorStep(); });
  connect(btnEmulate, &QPushButton::clicked, this, [this] { run_.btnEmulateClick(); });
  connect(cbColdReset, &QCheckBox::toggled, this, [this](bool on) { run_.cbColdReset = on; });
  // Picking Normal unticks Flat Out, so this one handler sees both directions of the choice.
  connect(rbSpeedFlatOut, &QRadioButton::toggled, this,
          [this](bool on) { run_.rbSpeedFlatOut = on; });
  connect(cbEmulateTrapping, &QCheckBox::toggled, this,
          [this](bool on) { model_.cbEmulateTrapping = on; });
  connect(cbFollowExecution, &QCheckBox::toggled, this,
          [this](bool on) { model_.cbFollowExecution = on; });
  connect(sbDisplayUpdateRate, &QScrollBar::valueChanged, this,
          [this](int v) { model_.sbDisplayUpdateRate = v; });
  refresh();
}

void RunControlWidget::refresh() {
  btnRun->setText(QString::fromStdString(run_.btnRunCaption));
  {
    const QSignalBlocker b(combMachineType);
    combMachineType->setCurrentIndex(model_.combMachineType);
    combMachineType->setEnabled(run_.combMachineTypeEnabled);
  }
  // These blockers last to the end of the function. Without them a model rate of 20, which the bar
  // limits to 10, could be written back to the model as 10 merely by showing it.
  const QSignalBlocker b1(cbColdReset), b2(rbSpeedFlatOut), b3(cbEmulateTrapping),
      b4(cbFollowExecution), b5(sbDisplayUpdateRate);
  cbColdReset->setChecked(run_.cbColdReset);
  rbSpeedFlatOut->setChecked(run_.rbSpeedFlatOut);
  // Qt ignores an attempt to untick the ticked button of an exclusive group, so the line above
  // cannot bring back Normal by itself. Ticking Normal here does it, and unticks Flat Out.
  rbSpeedNormal->setChecked(!run_.rbSpeedFlatOut);
  rgSpeedSel->setTitle(QString::fromStdString(run_.rgSpeedSelCaption));
  cbEmulateTrapping->setChecked(model_.cbEmulateTrapping);
  cbFollowExecution->setChecked(model_.cbFollowExecution);
  sbDisplayUpdateRate->setValue(model_.sbDisplayUpdateRate);
}

}  // namespace tarn
