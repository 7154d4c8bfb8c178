/*
 * Runs one layout through the real KelReader with an Observer attached and turns what goes past
 * into findings. During the read, onElement checks elements and their values against the attribute
 * table, and onFile records files that could not be read or parsed. Once the observer is detached,
 * the reader's name, property and list tables are compared with the needs that controllers
 * declare. This second stage uses the component positions the observer noted during the first.
 * Sprite sheets named by image values are loaded into the shared frame cache along the way.
 */
#include "framework/debug/LayoutLint.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/io/FileUtils.h"
#include "framework/KelComponent.h"
#include "framework/KelNodeNeeds.h"
#include "framework/event/KelEventAction.h"
#include "framework/event/KelEventHandler.h"
#include "framework/reader/KelAttributeTable.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// The length is tested first because text.size() - n is unsigned and would wrap around for a text
// shorter than the tail.
bool endsWith(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// An empty path counts as missing without asking the file system.
bool fileExists(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

// Verbs whose target names a file, and the kind of file.
ValueKind verbTargetKind(const std::string& verb) {
    // Any verb not listed falls through to Text, which checkFile ignores. So the target of "hide",
    // a node name, is not looked up as a file. A new verb whose target is a file has to be added
    // here to be checked.
    if (verb == "runScene" || verb == "replaceScene" || verb == "pushScene" || verb == "addChild")
        return ValueKind::Layout;
    if (verb == "playEffect" || verb == "audioEffect" || verb == "playMusic") return ValueKind::Sound;
    if (verb == "addSpriteFramesWithFile" || verb == "removeSpriteFramesFromFile") return ValueKind::File;
    return ValueKind::Text;
}

// Where a component was first seen, so that a need found missing after the read can still be
// reported at its element.
struct ComponentSite {
    std::string file;
    int line = 0;
};

// Collects findings while the reader runs. m_file and m_line describe the element being checked,
// and report() stamps them on each message, so they have to be set before any check.
class Observer : public KelReaderObserver {
  public:
    std::vector<LintFinding> findings;
    // The first <Component> element of each class name.
    std::map<std::string, ComponentSite> components;

    void onElement(const std::string& file, const XMLElement* element) override {
        // Set even for elements that are then skipped. A non-empty m_file also tells onFile that
        // some element has already been seen.
        m_file = file;
        m_line = element->GetLineNum();
        const std::string name = element->Name();
        const ElementAttributes* spec = KelAttributeTable::element(name);
        if (!spec) {
            // The items of a <List> are read by the list itself.
            const tinyxml2::XMLNode* parent = element->Parent();
            const tinyxml2::XMLElement* pe = parent ? parent->ToElement() : nullptr;
            if (pe && std::strcmp(pe->Name(), "List") == 0) return;
            report("unknown element <" + name + ">, which the reader skips");
            return;
        }
        // Placeholder elements are accepted as they are: neither their attributes nor their
        // targets are checked.
        if (spec->placeholder) return;
        for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
            checkAttribute(name, element, a);
        if (name == "Component") {
            // emplace does nothing when the key exists, so the first position of a class name wins
            // over later ones.
            if (const char* cls = element->Attribute("name"))
                components.emplace(cls, ComponentSite{file, m_line});
        }
        // The kind of file a target names depends on the verb in another attribute, so checking it
        // needs the whole element and can't be done in checkAttribute. An Action holds its verb in
        // "name", an EventHandler in "action".
        if (name == "EventHandler" || name == "Action") {
            const char* verb = element->Attribute(name == "Action" ? "name" : "action");
            const char* target = element->Attribute("target");
            if (verb && target && *target)
                checkFile(verbTargetKind(verb), target, std::string(verb) + " target");
        }
    }

    void onFile(const std::string& path, bool found, const std::string& error) override {
        if (!error.empty()) {
            findings.push_back({path, 0, "not a layout: " + error});
        } else if (!found && m_file.empty()) {
            // Included layouts are checked where their "src" names them.
            findings.push_back({path, 0, "can't read layout " + path});
        }
    }

    void report(const std::string& message) { findings.push_back({m_file, m_line, message}); }

  private:
    // Stops at the first fault of an attribute: an unread attribute has no spec to check against,
    // and a malformed value is not looked up further.
    void checkAttribute(const std::string& element, const XMLElement*, const XMLAttribute* a) {
        const std::string attr = a->Name();
        const AttributeSpec* spec = KelAttributeTable::attribute(element, attr);
        if (!spec) {
            report("<" + element + "> does not read attribute \"" + attr + "\"");
            return;
        }
        const std::string value = a->Value();
        // An empty string means the value is fine. Otherwise the text completes the message after
        // the attribute and its value.
        std::string wrong = KelAttributeTable::checkValue(*spec, value);
        if (!wrong.empty()) {
            report(attr + "=\"" + value + "\" " + wrong);
            return;
        }
        switch (spec->kind) {
            case ValueKind::Class:
                if (!KelComponent::findClassInfo(value))
                    report("no class registers Component \"" + value + "\"");
                break;
            case ValueKind::Event:
                // Event names are compared with the known ones only on EventHandler. On other
                // elements a value of this kind passes.
                if (element == "EventHandler" && !KelEventHandler::isEventName(value))
                    report("unknown event \"" + value + "\"");
                break;
            case ValueKind::Verb:
                if (!KelEventAction::isVerb(value)) report("unknown verb \"" + value + "\"");
                break;
            default:
                // Kinds that name no file pass through checkFile without a finding, so they need
                // no case here.
                checkFile(spec->kind, value, attr);
                break;
        }
    }

    void checkFile(ValueKind kind, const std::string& value, const std::string& what) {
        // An empty value names nothing and is not a missing file.
        if (value.empty()) return;
        switch (kind) {
            case ValueKind::Image:
                checkImage(value, what);
                break;
            case ValueKind::Font:
                // Only a value with a font file's ending is looked up. Any other name is taken as
                // not being a file and gives no finding.
                if (endsWith(value, ".ttf") || endsWith(value, ".fnt") || endsWith(value, ".png")) {
                    if (!fileExists(value)) report("can't find font " + value + " (" + what + ")");
                }
                break;
            case ValueKind::Sound:
                if (!fileExists(value)) report("can't find sound " + value + " (" + what + ")");
                break;
            case ValueKind::File:
                if (!fileExists(value)) report("can't find file " + value + " (" + what + ")");
                break;
            case ValueKind::Layout:
                if (!fileExists(value)) report("can't find layout " + value + " (" + what + ")");
                break;
            default:
                break;
        }
    }

    void checkImage(const std::string& value, const std::string& what) {
        // A value may name a frame inside a sheet. For "ui/a.plist/b.png" the match is at 4, so
        // the sheet is the first 10 characters, "ui/a.plist", and the frame starts at 11, "b.png".
        // The search starts at 1, so a sheet name has at least one character before its ending.
        size_t sheetEnd = value.find(".plist/", 1);
        auto* frames = engine::SpriteFrameCache::getInstance();
        if (sheetEnd == std::string::npos) {
            // A file, or a frame name of a sheet already loaded.
            if (!fileExists(value) && !frames->getSpriteFrameByName(value))
                report("can't find image " + value + " (" + what + ")");
            return;
        }
        std::string sheet = value.substr(0, sheetEnd + 6);
        std::string frame = value.substr(sheetEnd + 7);
        if (!fileExists(sheet)) {
            report("can't find sprite sheet " + sheet + " (" + what + ")");
            return;
        }
        // insert reports true only the first time, so each sheet is loaded once per run however
        // many images use it. Loading has to come before the frame lookup below.
        if (m_loadedSheets.insert(sheet).second) frames->addSpriteFramesWithFile(sheet);
        if (!frames->getSpriteFrameByName(frame))
            report("sprite sheet " + sheet + " has no frame \"" + frame + "\" (" + what + ")");
    }

    std::string m_file;
    int m_line = 0;
    std::set<std::string> m_loadedSheets;
};

// The needs of `needs` against one reader's tables.
void checkNeeds(const KelNodeNeeds& needs, KelReader* reader, const std::string& file, int line,
                std::vector<LintFinding>& out) {
    // Properties, lists and named objects live in separate reader tables, so the kind of a need
    // decides where it is looked up. Optional needs never give a finding.
    for (const NodeNeed& n : needs.needs()) {
        if (n.optional) continue;
        std::string where =
            needs.owner() + " needs " + KelNodeNeeds::kindName(n.kind) + " \"" + n.name + "\"";
        if (n.kind == NodeKind::Property) {
            if (!reader->m_properties.count(n.name))
                out.push_back({file, line, where + ", which the layout lacks"});
            continue;
        }
        if (n.kind == NodeKind::List) {
            if (!reader->m_lists.count(n.name))
                out.push_back({file, line, where + ", which the layout lacks"});
            continue;
        }
        auto it = reader->m_names.find(n.name);
        // A name that is present but holds no object is treated like a missing one.
        engine::Ref* object = it == reader->m_names.end() ? nullptr : it->second.get();
        if (!object)
            out.push_back({file, line, where + ", which the layout lacks"});
        else if (!KelNodeNeeds::matches(n.kind, object))
            out.push_back({file, line, where + ", but the layout's \"" + n.name + "\" is another kind"});
    }
}

void checkComponents(KelReader* reader, const Observer& observer, const std::string& file,
                     std::vector<LintFinding>& out) {
    for (const auto& entry : reader->m_components) {
        auto site = observer.components.find(entry.first);
        std::string f = site == observer.components.end() ? file : site->second.file;
        int line = site == observer.components.end() ? 0 : site->second.line;
        // Components of layouts read by a nested <KelReader> create no controllers; only these count.
        for (const KelNodeNeeds* needs : KelNodeNeeds::all())
            if (needs->owner() == entry.first && needs->layout().empty())
                checkNeeds(*needs, reader, f, line, out);
    }
}

}  // namespace

// The observer is a local object registered by pointer, so it must be added before the read and
// removed before this function returns, on every path.
std::vector<LintFinding> LayoutLint::lintFile(const std::string& path) {
    Observer observer;
    KelReader::addObserver(&observer);
    engine::RefPtr<KelReader> reader(KelReader::create());
    engine::RefPtr<engine::Ref> root(reader->read(nullptr, path));
    KelReader::removeObserver(&observer);
    // Only the findings are moved out. The observer's components stay intact and are needed by
    // checkComponents below.
    std::vector<LintFinding> out = std::move(observer.findings);
    if (!root) {
        // A failed read gets a general finding only if nothing more precise was reported, so a
        // null root never gives an empty result.
        if (out.empty()) out.push_back({path, 0, "the layout produces nothing"});
        return out;
    }
    checkComponents(reader.get(), observer, path, out);
    // Layouts that controllers read themselves (list rows) carry their needs by path.
    std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
    for (const KelNodeNeeds* needs : KelNodeNeeds::all()) {
        const std::string& layout = needs->layout();
        if (layout.empty()) continue;
        // The added slash makes the match end on a whole path part: "assets/ui/row.kel" matches a
        // layout "ui/row.kel", while "assets/myui/row.kel" does not.
        if (normal == layout || endsWith(normal, ("/" + layout).c_str()))
            checkNeeds(*needs, reader.get(), path, 0, out);
    }
    return out;
}

std::vector<std::string> LayoutLint::layoutsUnder(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a directory that can't be opened gives an empty list instead of an
    // exception. An error while advancing ends the walk with what was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The comparison is case-sensitive, so a file ending in ".KEL" is left out.
        if (it->is_regular_file() && it->path().extension() == ".kel")
            files.push_back(std::filesystem::relative(it->path(), dir).generic_string());
    }
    // Directory iteration has no specified order, so sorting is what makes the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string LayoutLint::format(const LintFinding& f) {
    return f.file + ":" + std::to_string(f.line) + ": " + f.message;
}

}  // namespace kel
