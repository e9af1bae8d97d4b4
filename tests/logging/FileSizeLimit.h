#pragma once
// A full disk for the file handlers' tests, made without rights: a file size limit of the
// process.
#include <sys/resource.h>

#include <csignal>

// Files of this process grow no larger than ABytes while it stands: the writes that would pass
// it are cut there, as on a full disk, and the next one fails.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{ABytes, FOld.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldSignal);
  }

 private:
  rlimit FOld{};
  void (*FOldSignal)(int) = nullptr;
};
