#pragma once

#include <string>

#include <rapidjson/document.h>

namespace engine {
class Ref;
}

namespace kel {

class KelReader;

// The scripted side of a read layout for layout dumps: its animations (with channels, key frames and
// whether each plays) and its event handlers (with their actions), as the top-level "animations" and
// "handlers" of a dump document. Node ids are the dump's pre-order numbering of the tree under `root`.
class KelScriptDump {
  public:
    static void addSections(rapidjson::Document& doc, engine::Ref* root, KelReader* reader);

    // Loads a layout as the director does (controllers attached, automatic animations started), puts it
    // on the stage of a running scene (a root that is a scene runs as the scene), and advances the engine
    // `seconds` simulated seconds in 1/60 s frames. The root, or null when the layout cannot be read;
    // `reader` receives the layout's reader.
    static engine::Ref* loadAndRun(const std::string& path, float seconds, KelReader*& reader);
};

}  // namespace kel
