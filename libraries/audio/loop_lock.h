// A sound server's thread loop locked for as long as the object lives: every call into the
// server's library from outside the loop's own thread holds it. The library's own.
#pragma once

namespace pindle::audio {

template <class Loop, void (*lock)(Loop*), void (*unlock)(Loop*)>
class LoopLock {
  public:
    explicit LoopLock(Loop* loop) : loop_(loop) { lock(loop_); }
    ~LoopLock() { unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    Loop* loop_;
};

}  // namespace pindle::audio
