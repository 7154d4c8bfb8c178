// The animated picture element: <GifSprite src="exp/exp1.gif" .../> with the common node attributes.
#include <tinyxml2.h>

#include "engine/base/Log.h"
#include "engine/scene/GifSprite.h"
#include "framework/reader/KelReader.h"

namespace kel {

engine::Ref* KelReader::parseGifSprite(engine::Ref* parent, const XMLElement* element) {
    const char* src = element->Attribute("src");
    engine::GifSprite* gif = src ? engine::GifSprite::create(src) : nullptr;
    if (!gif) {
        engine::log("KelReader: can't read gif %s", src ? src : "(no src)");
        return nullptr;
    }
    applyNodeAttributes(parent, gif, element, "src");
    addChildNode(parent, gif, element);
    return gif;
}

}  // namespace kel
