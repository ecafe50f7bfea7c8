/*
 * Builds an output in a hidden temporary file that takes the target's name at the end, or passes
 * bytes straight to a stream when the plan supplies one. Open settles which, Write remembers the
 * first error, and Commit reports it or finishes the job. handle_ and temporary_ record what is
 * still to be closed and deleted, which lets Discard run at any point, including from Open and the
 * destructor.
 */
#include "platform/replacement_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file_operations.h"
#include "platform/path_text.h"
#include "platform/replacement_calls.h"

namespace twinsift::platform {

namespace {

std::string Reason(const char* what, const PathString& path, int error) {
  return std::string(what) + " " + PathText(path) + ": " + std::strerror(error);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open(const PathString& requested, std::string* error) {
  // Reopening drops an uncommitted earlier output; if this Open then fails, handle_ stays
  // kNoHandle and Write and Commit both refuse.
  Discard();
  refused_ = false;
  target_ = requested;
  internal::OutputPlan plan = internal::PlanOutput(requested);
  if (plan.error != 0) {
    *error = Reason("cannot write", requested, plan.error);
    return false;
  }
  if (!plan.refusal.empty()) {
    refused_ = true;
    *error = plan.refusal;
    return false;
  }
  write_error_ = 0;
  if (!plan.target.empty()) target_ = plan.target;
  if (plan.stream != kNoHandle) {
    handle_ = plan.stream;
    stream_ = true;
    return true;
  }
  // Hidden beside the target, so the rename stays within its folder and file system.
  const PathString name = NameOf(target_);
  const PathString folder = target_.substr(0, target_.size() - name.size());
  const PathString prefix = folder + AsciiPath(".") + name + AsciiPath(".tmp-");
  if (const std::error_code open_error =
          internal::CreateUniqueFile(prefix, plan.mode, &temporary_, &handle_)) {
    // A failed creation can leave the last name tried here; unless cleared, Discard would delete a
    // file this object never made.
    temporary_.clear();
    handle_ = kNoHandle;
    *error = Reason("cannot create a file beside", target_, open_error.value());
    return false;
  }
  return true;
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (handle_ == kNoHandle || write_error_ != 0) return false;
  write_error_ = internal::WriteAllTo(handle_, bytes).value();
  return write_error_ == 0;
}

bool ReplacementFile::Commit(std::string* error) {
  if (handle_ == kNoHandle) {
    *error = Reason("cannot write", target_, EBADF);
    return false;
  }
  int failure = write_error_;
  // Nothing to flush or rename for a stream: what it takes is gone already.
  if (!stream_ && failure == 0) failure = internal::FlushToDisk(handle_).value();
  // Close runs even after a failure, but its error counts only when nothing failed earlier.
  if (const int close_error = internal::Close(handle_).value(); failure == 0) {
    failure = close_error;
  }
  // Cleared at once so that Discard below cannot close the handle twice.
  handle_ = kNoHandle;
  if (stream_) {
    stream_ = false;
    if (failure != 0) *error = Reason("cannot write", target_, failure);
    return failure == 0;
  }
  // The rename follows the close because Windows opens the temporary file without sharing.
  if (failure == 0) failure = internal::RenameOver(temporary_, target_).value();
  if (failure != 0) {
    *error = Reason("cannot write", target_, failure);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  // Closed before the deletion for the same reason; a close error no longer matters for bytes
  // being thrown away.
  if (handle_ != kNoHandle) internal::Close(handle_);
  handle_ = kNoHandle;
  stream_ = false;
  if (!temporary_.empty()) DeleteFileForGood(temporary_);
  temporary_.clear();
}

}  // namespace twinsift::platform
