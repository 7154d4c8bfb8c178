#pragma once

#include <string>

#include <rapidjson/document.h>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace kel {

class KelReader;

// The scripted side of a read layout for layout dumps: its animations (with channels, key frames and
// whether each plays) and its event handlers (with their actions), as the top-level "animations" and
// "handlers" of a dump document. Node ids are the dump's pre-order numbering of the tree under `root`.
class KelScriptDump {
  public:
    static void addSections(rapidjson::Document& doc, engine::Ref* root, KelReader* reader);

    // What loadAndRun leaves on the stage: a layout root and its reader, both kept alive.
    struct Run {
        engine::RefPtr<engine::Ref> root;
        engine::RefPtr<KelReader> reader;
    };
    // Loads a layout as the director does (controllers attached, automatic animations started), puts it
    // on the stage of a running scene (a root that is a scene runs as the scene), and advances the engine
    // `seconds` simulated seconds in 1/60 s frames. The layout may replace its own scene meanwhile (the
    // old tree is then gone); the result is the layout running at the end: the loaded root while it is
    // still in the running scene, else the running scene's layout (the scene itself when a layout made
    // it, else its first child that is a layout root, else the bare scene with no reader). Both null when
    // the layout cannot be read.
    static Run loadAndRun(const std::string& path, float seconds);
    // The reader of a layout root (held by its clean-up node), or null.
    static KelReader* readerOf(const engine::Ref* root);
};

}  // namespace kel
