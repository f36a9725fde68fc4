/*
 * Passes text between the editor's byte strings and the system clipboard; without an application
 * object reads come back empty and writes do nothing.
 */
#include "editor/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarn {

namespace {
QClipboard* board() {
  return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

bool QtClipboard::HasText() const {
  QClipboard* c = board();
  return c && c->mimeData() && c->mimeData()->hasText();
}

std::string QtClipboard::GetText() const {
  QClipboard* c = board();
  if (!c) return {};
  QString t = c->text();
  // A character beyond 8 bits cannot stand in a line; it becomes "?".
  std::string out;
  out.reserve(t.size());
  for (QChar ch : t) out.push_back(ch.unicode() < 256 ? static_cast<char>(ch.unicode()) : '?');
  return out;
}

void QtClipboard::SetText(const std::string& Text) {
  if (QClipboard* c = board())
    c->setText(QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())));
}

}  // namespace tarn
