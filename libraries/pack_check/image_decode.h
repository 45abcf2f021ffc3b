#pragma once

#include <string>

namespace pindle::pack_check {

// Decodes `bytes` with wxImage, trying the formats Pindle registers (PNG, JPEG, GIF, BMP). Throws
// "cannot decode <name>: <reason>". Needs wxWidgets initialised (see WxSession), no display.
void decodeImage(const std::string& bytes, const std::string& name);

// Initialises wxWidgets' non-GUI parts for its lifetime, unless a wx application already runs in
// this process (a test that links us into a GUI program).
class WxSession {
  public:
    WxSession();
    ~WxSession();
    WxSession(const WxSession&) = delete;
    WxSession& operator=(const WxSession&) = delete;

  private:
    bool initialised_ = false;
};

}  // namespace pindle::pack_check
