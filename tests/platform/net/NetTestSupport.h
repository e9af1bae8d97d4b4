#pragma once
// Helpers for the loopback tests: a counter that threads bump and tests wait on with a bound, a
// bounded wait for state that no event announces, and a listener for tests of a bare socket
// pair.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/net/Socket.h"
#include "tests/WaitBound.h"

using quv::test::Bound;

class TCounter {
 public:
  void Add() {
    {
      const std::lock_guard lock(FMutex);
      ++FValue;
    }
    FChanged.notify_all();
  }
  bool WaitFor(int AValue) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, Bound, [&] { return FValue >= AValue; });
  }
  int Value() {
    const std::lock_guard lock(FMutex);
    return FValue;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FValue = 0;
};

// Whether ACondition comes true within the bound; for state that no event announces.
template <class TCondition>
bool Eventually(const TCondition& ACondition) {
  const auto deadline = std::chrono::steady_clock::now() + Bound;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Listens on 127.0.0.1 with a system-chosen port and accepts connections one by one.
class TTestListener {
 public:
  explicit TTestListener(int ABacklog = 8) {
    FDescriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(FDescriptor, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(FDescriptor, ABacklog) != 0 ||
        getsockname(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("test listener");
    FPort = ntohs(address.sin_port);
  }
  ~TTestListener() { close(FDescriptor); }
  uint16_t Port() const { return FPort; }
  std::unique_ptr<net::TSocket> Accept() {
    return std::make_unique<net::TSocket>(accept4(FDescriptor, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  int FDescriptor;
  uint16_t FPort;
};
