/*
 * Couples a text view and a memo in both directions: edits in the view are stored in the memo, and
 * the memo's callbacks refresh the view unless the view itself caused them.
 */
#include "ide/NotesPage.h"

#include <QPlainTextEdit>
#include <QStringList>

namespace tarn {

NotesLink::NotesLink(Memo& Notes, QWidget* Parent)
    : notes_(Notes), view_(new QPlainTextEdit(Parent)) {
  view_->setObjectName("mUserNotes");
  notes_.setListener(this);
  changed(notes_);
  typed_ = QObject::connect(view_, &QPlainTextEdit::textChanged, view_, [this] {
    typing_ = true;
    notes_.setText(view_->toPlainText().toStdString());
    typing_ = false;
  });
}

NotesLink::~NotesLink() {
  // The lambda holds this object's pointer and the view may live on, so the connection must go.
  QObject::disconnect(typed_);
  if (notes_.listener() == this) notes_.setListener(nullptr);
}

void NotesLink::lineAdded(const Memo&, const std::string& Line) {
  if (!typing_) view_->appendPlainText(QString::fromStdString(Line));
}

void NotesLink::cleared(const Memo&) {
  if (!typing_) view_->clear();
}

void NotesLink::changed(const Memo& M) {
  if (typing_) return;
  QStringList lines;
  for (const std::string& l : M.lines()) lines << QString::fromStdString(l);
  const QString text = lines.join('\n');
  // setPlainText() resets the cursor and the undo history, so equal text is left alone.
  if (text != view_->toPlainText()) view_->setPlainText(text);
}

}  // namespace tarn
