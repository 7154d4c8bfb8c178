#pragma once

#include <string>

#include "engine/core/Application.h"

// The application object: sets up the engine and runs the first layout.
class AppDelegate : public engine::Application {
  public:
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // The view takes the new frame, the fit rule is applied again and the running screens follow.
    void applicationScreenSizeChanged(int width, int height) override;

    // A payment finished on the platform side (the shop's "iap_callback").
    virtual void onPaySuccess(std::string orderNum, std::string receipt);

    // The first layout run at start-up.
    static const char* const kFirstLayout;

  protected:
    // Registers the named native functions that the platform side calls ("iap_callback").
    virtual void registerNativeFunctions();
};
