#include "platform/Process.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarn::platform {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// In the child: output to outFd, into Folder, then the interpreter. Any
// failure is told to the parent through errFd (closed on a successful exec).
[[noreturn]] void execInterpreter(const std::string& Command, const std::string& Folder, int outFd,
                                  int errFd) {
  if (outFd >= 0) {
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(outFd, STDERR_FILENO);
    if (outFd != STDOUT_FILENO && outFd != STDERR_FILENO) ::close(outFd);
  }
  if (!Folder.empty() && ::chdir(Folder.c_str()) != 0) {
    const int e = errno;
    (void)!::write(errFd, &e, sizeof e);
    ::_exit(127);
  }
  ::execl("/bin/sh", "sh", "-c", Command.c_str(), static_cast<char*>(nullptr));
  const int e = errno;
  (void)!::write(errFd, &e, sizeof e);
  ::_exit(127);
}

// True when the child reported that it could not start the interpreter.
bool startFailed(int errRead) {
  int e = 0;
  for (;;) {
    const ssize_t n = ::read(errRead, &e, sizeof e);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

bool runShellCommand(const std::string& Command, const std::string& Folder, bool bWait) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return false;
  int outPipe[2] = {-1, -1};
  if (bWait) {
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
      closeFd(errPipe[0]);
      closeFd(errPipe[1]);
      return false;
    }
  }

  const pid_t pid = ::fork();
  if (pid < 0) {
    closeFd(errPipe[0]);
    closeFd(errPipe[1]);
    closeFd(outPipe[0]);
    closeFd(outPipe[1]);
    return false;
  }
  if (pid == 0) {
    ::close(errPipe[0]);
    if (bWait) {
      ::close(outPipe[0]);
      execInterpreter(Command, Folder, outPipe[1], errPipe[1]);
    }
    // A command that is not waited for runs as a grandchild, so that it
    // leaves no zombie behind when it ends; its output goes nowhere rather
    // than into a pipe that nobody reads.
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int e = errno;
      (void)!::write(errPipe[1], &e, sizeof e);
      ::_exit(127);
    }
    if (grandchild == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      execInterpreter(Command, Folder, devNull, errPipe[1]);
    }
    ::_exit(0);
  }

  closeFd(errPipe[1]);
  closeFd(outPipe[1]);
  if (!bWait) {
    const bool failed = startFailed(errPipe[0]);
    closeFd(errPipe[0]);
    waitFor(pid);
    return !failed;
  }
  const bool failed = startFailed(errPipe[0]);
  closeFd(errPipe[0]);
  if (!failed) {
    char buffer[255];
    for (;;) {
      const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
  }
  closeFd(outPipe[0]);
  waitFor(pid);
  return !failed;
}

}  // namespace tarn::platform
