#pragma once
// The "Notes" page: the user's own notes, the memo mUserNotes, edited in
// place and kept with the window settings. The view and the memo follow each
// other: typing changes the memo, a memo set by the settings shows at once.
#include <QMetaObject>

#include "window/Memo.h"

class QPlainTextEdit;
class QWidget;

namespace tarn {

class NotesLink : public MemoListener {
 public:
  // The link over a new text view "mUserNotes" under Parent.
  NotesLink(Memo& Notes, QWidget* Parent);
  // Leaves the view to its parent and the memo without a listener.
  ~NotesLink() override;

  QPlainTextEdit* view() const { return view_; }

  void lineAdded(const Memo& M, const std::string& Line) override;
  void cleared(const Memo& M) override;
  void changed(const Memo& M) override;

 private:
  Memo& notes_;
  QPlainTextEdit* view_;
  QMetaObject::Connection typed_;
  bool typing_ = false;  // the memo is being set from the view
};

}  // namespace tarn
