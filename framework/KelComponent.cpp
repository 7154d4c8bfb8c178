#include "framework/KelComponent.h"

#include <map>

namespace kel {

namespace {
// Constant-initialised to null, so registrations from static initialisers of any translation unit, in
// any order, find it; created by the first registration and never destroyed.
std::map<std::string, ClassInfo*>* s_registry = nullptr;
}  // namespace

int Register(ClassInfo* info) {
    return KelComponent::Register(info);
}

int KelComponent::Register(ClassInfo* info) {
    if (!s_registry) s_registry = new std::map<std::string, ClassInfo*>();
    if (!info) return 1;
    s_registry->emplace(info->name, info);  // keeps the first registration of a name
    return 1;
}

const ClassInfo* KelComponent::findClassInfo(const std::string& name) {
    if (!s_registry) return nullptr;
    auto it = s_registry->find(name);
    return it == s_registry->end() ? nullptr : it->second;
}

KelComponent* KelComponent::createObject(std::string name) {
    const ClassInfo* info = findClassInfo(name);
    if (!info || !info->factory) return nullptr;
    return info->factory();
}

KelComponent* KelComponent::createObject() {
    return new KelComponent();
}

const ClassInfo* KelComponent::GetClassInfo() const {
    return &KelComponent::ms_classinfo;
}

ClassInfo KelComponent::ms_classinfo("KelComponent", &KelComponent::createObject);
namespace {
const int kKelComponentRegistered = Register(&KelComponent::ms_classinfo);
}

}  // namespace kel
