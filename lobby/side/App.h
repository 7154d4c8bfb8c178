#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"

namespace kel {

// One recommended application, owned by its list entry's "visit" button.
struct App : engine::Ref {
    int32_t id = 0;
    std::string title;
    std::string icon;
    std::string url;
    std::string text4;  // not filled by the recommendation screen
};

}  // namespace kel
