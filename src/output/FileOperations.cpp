// Copy, move and delete of files queued by the source. They run in table
// order among the file writes, so they act on files written just before.
// A failure stops only its own entry and is shown in a message box.
#include <string>

#include "output/Writers.h"
#include "platform/Files.h"
#include "platform/TextFormat.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

bool fail(OutputContext& ctx, const std::string& Text) {
  ctx.window.ShowMessage(Text);
  return false;
}

}  // namespace

bool CopyOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  if (platform::copyFileNoReplace(Entry.FileName, Entry.Directory)) return true;
  return fail(ctx, "CopyFile failed " + quoted(Entry.FileName) + " to " + quoted(Entry.Directory));
}

bool MoveOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  if (platform::moveFileNoReplace(Entry.FileName, Entry.Directory)) return true;
  return fail(ctx, "MoveFile failed " + quoted(Entry.FileName) + " to " + quoted(Entry.Directory));
}

bool DeleteOutputFile(OutputContext& ctx, const TFILE_Def& Entry) {
  // Files only: a folder of that name stays.
  if (platform::fileExists(Entry.FileName) && platform::deleteFile(Entry.FileName)) return true;
  return fail(ctx, "DeleteFile failed " + quoted(Entry.FileName));
}

}  // namespace tarn
