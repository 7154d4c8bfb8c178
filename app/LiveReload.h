#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/WeakPtr.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

// `kelpoker --watch`: reloads the running screen when its layout file, a layout it includes or an image it
// uses changes on disk. The new screen gets the old one's user data; a layout that no longer reads keeps
// the old screen and logs why.
//
// It watches the reader (KelReaderObserver): every top-level read whose root is a scene becomes a screen
// with the files that read touched. poll() (every `interval` seconds of engine time, and from tests)
// compares their modification times.
class LiveReload : public kel::KelReaderObserver {
  public:
    explicit LiveReload(float interval = 0.25f);
    ~LiveReload() override;
    LiveReload(const LiveReload&) = delete;
    LiveReload& operator=(const LiveReload&) = delete;

    // Reloads the running screen when one of its files changed; true when a new screen replaced it.
    bool poll();
    // The files of the running screen (full paths), for diagnostics and tests.
    std::vector<std::string> watchedFiles() const;

    void onElement(const std::string& file, const kel::XMLElement* element) override;
    void onFile(const std::string& path, bool found, const std::string& error) override;
    void onRead(const std::string& path, engine::Ref* root, bool nested) override;

  private:
    using Stamps = std::map<std::string, std::filesystem::file_time_type>;
    struct Screen {
        engine::WeakPtr<engine::Scene> scene;
        std::string path;
        Stamps files;
    };
    void note(const std::string& name);
    Screen* runningScreen();
    const Screen* runningScreen() const;
    void forgetCachedImages(const std::vector<std::string>& changed);

    std::vector<Screen> m_screens;
    // The files of the read in progress, and why it failed (when it did).
    Stamps m_pending;
    std::string m_error;
};
