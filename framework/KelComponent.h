#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "framework/ClassInfo.h"

namespace kel {

class KelReader;

// Base of every controller: an engine component that layouts create by class name.
class KelComponent : public engine::Component {
  public:
    KelComponent() = default;
    ~KelComponent() override = default;

    virtual const ClassInfo* GetClassInfo() const;

    static ClassInfo ms_classinfo;
    // A plain component without behaviour, holding one reference owned by the caller.
    static KelComponent* createObject();
    // A new object of the class registered under `name` (exact), or null.
    static KelComponent* createObject(std::string name);
    static int Register(ClassInfo* info);
    // The registered descriptor for `name`, or null (diagnostics and tools).
    static const ClassInfo* findClassInfo(const std::string& name);

    // The reader that built the layout; set by the loader before the component is attached.
    KelReader* m_reader = nullptr;
};

}  // namespace kel
