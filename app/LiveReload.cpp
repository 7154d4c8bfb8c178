/*
 * Rebuilds the running screen from its layout when the modification time of a file behind it
 * differs from the one recorded. While a layout is read, the observer callbacks gather file stamps
 * in m_pending, and the end of a top-level read moves them into a screen entry tied to its scene
 * by a weak pointer. The timed poll looks up the entry of the running scene, compares stamps,
 * drops stale caches and loads the layout again. That load passes through the same callbacks, so
 * the new scene gets its own entry.
 */
#include "app/LiveReload.h"

#include <tinyxml2.h>

#include <algorithm>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "framework/KelDirector.h"
#include "framework/reader/KelAttributeTable.h"

namespace {

const char* const kPollKey = "liveReload";

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Only reads that happen after construction are recorded, so a scene loaded earlier is not
// watched.
LiveReload::LiveReload(float interval) {
    kel::KelReader::addObserver(this);
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->schedule([this](float) { poll(); }, this, interval, false, kPollKey);
}

LiveReload::~LiveReload() {
    // The scheduled lambda captures this, so it must be gone before the object is; key and target
    // match those given to schedule.
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->unschedule(kPollKey, this);
    kel::KelReader::removeObserver(this);
}

void LiveReload::note(const std::string& name) {
    auto* files = engine::FileUtils::getInstance();
    std::string full = files->isAbsolutePath(name) ? name : files->fullPathForFilename(name);
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(full, ec);
    // A file whose time can't be read is left out and so isn't watched. A file noted twice keeps
    // one entry.
    if (!ec) m_pending[full] = stamp;
}

void LiveReload::onElement(const std::string&, const kel::XMLElement* element) {
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const kel::AttributeSpec* spec = kel::KelAttributeTable::attribute(element->Name(), a->Name());
        if (!spec || spec->kind != kel::ValueKind::Image) continue;
        std::string value = a->Value();
        // An image inside a sheet is written as the sheet's path plus a frame name. In
        // "ui/cards.plist/ace.png" the match is at 8, so the first 8 + 6 characters give
        // "ui/cards.plist", and "ui/cards.png" is noted as its picture.
        size_t sheetEnd = value.find(".plist/", 1);
        if (sheetEnd == std::string::npos) {
            note(value);
        } else {
            std::string sheet = value.substr(0, sheetEnd + 6);
            note(sheet);
            note(sheet.substr(0, sheet.size() - 6) + ".png");
        }
    }
}

void LiveReload::onFile(const std::string& path, bool found, const std::string& error) {
    if (!error.empty())
        m_error = path + ": " + error;
    else if (!found)
        m_error = "can't read " + path;
    else
        note(path);
}

void LiveReload::onRead(const std::string& path, engine::Ref* root, bool nested) {
    if (nested) return;  // its files belong to the layout that holds it
    if (auto* scene = dynamic_cast<engine::Scene*>(root)) {
        m_screens.erase(std::remove_if(m_screens.begin(), m_screens.end(),
                                       [](const Screen& s) { return !s.scene.get(); }),
                        m_screens.end());
        m_screens.push_back(Screen{engine::WeakPtr<engine::Scene>(scene), path, m_pending});
    }
    // Cleared even when the read gave no scene, so that its files don't leak into the next
    // screen's set.
    m_pending.clear();
}

LiveReload::Screen* LiveReload::runningScreen() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    for (Screen& s : m_screens)
        if (s.scene.get() == running) return &s;
    return nullptr;
}

const LiveReload::Screen* LiveReload::runningScreen() const {
    return const_cast<LiveReload*>(this)->runningScreen();
}

std::vector<std::string> LiveReload::watchedFiles() const {
    std::vector<std::string> out;
    if (const Screen* s = runningScreen())
        for (const auto& f : s->files)
            out.push_back(f.first);
    return out;
}

void LiveReload::forgetCachedImages(const std::vector<std::string>& changed) {
    auto* textures = engine::TextureCache::getInstance();
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (const std::string& file : changed) {
        if (endsWith(file, ".plist")) {
            frames->removeSpriteFramesFromFile(file);
        } else if (!endsWith(file, ".kel")) {
            // A sheet's picture: its frames go too, so that the sheet is loaded again.
            std::string sheet = file.substr(0, file.rfind('.')) + ".plist";
            if (engine::FileUtils::getInstance()->isFileExist(sheet))
                frames->removeSpriteFramesFromFile(sheet);
            textures->removeTextureForKey(file);
        }
    }
}

bool LiveReload::poll() {
    Screen* screen = runningScreen();
    if (!screen) return false;
    std::vector<std::string> changed;
    for (auto& f : screen->files) {
        std::error_code ec;
        auto stamp = std::filesystem::last_write_time(f.first, ec);
        // Any difference counts, an older time too. An unreadable file keeps its old stamp, so one
        // that is briefly absent during a save is noticed once it is back with a new time.
        if (ec || stamp == f.second) continue;
        f.second = stamp;  // a layout that fails to read is tried again only after its next change
        changed.push_back(f.first);
    }
    if (changed.empty()) return false;
    engine::log("live reload: %s changed, reloading %s", changed.front().c_str(), screen->path.c_str());
    forgetCachedImages(changed);
    engine::FileUtils::getInstance()->purgeCachedEntries();  // the layout texts the reader keeps
    engine::RefPtr<engine::Scene> old(screen->scene.get());
    // Copied because the load below reaches onRead, which erases from and appends to m_screens and
    // can leave `screen` dangling.
    const std::string path = screen->path;
    // Emptied first so that the message logged below can only come from this load.
    m_error.clear();
    engine::Node* root = kel::KelDirector::load(nullptr, path, old->getUserData());
    auto* scene = dynamic_cast<engine::Scene*>(root);
    if (!scene) {
        engine::log("live reload: %s fails to read (%s), keeping the old screen", path.c_str(),
                    m_error.empty() ? (root ? "its root is no scene" : "nothing read") : m_error.c_str());
        return false;
    }
    engine::Director::getInstance()->replaceScene(scene);
    engine::log("live reload: %s reloaded", path.c_str());
    return true;
}
