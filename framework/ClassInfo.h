#pragma once

#include <string>

namespace kel {

class KelComponent;

using ObjectFactory = KelComponent* (*)();

// Describes one class that layouts may name: its name exactly as written and its factory.
class ClassInfo {
  public:
    ClassInfo(const std::string& className, ObjectFactory objectFactory)
        : name(className), factory(objectFactory) {}
    virtual ~ClassInfo() = default;

    std::string name;
    ObjectFactory factory;
};

// Adds the descriptor to the process-wide registry (the first registration of a name wins). Always 1.
int Register(ClassInfo* info);

}  // namespace kel

#define KEL_CONCAT_INNER(a, b) a##b
#define KEL_CONCAT(a, b) KEL_CONCAT_INNER(a, b)

// In the class body of every registrable class.
#define KEL_DECLARE_CLASS(Cls)                              \
  public:                                                   \
    static ::kel::ClassInfo ms_classinfo;                   \
    static ::kel::KelComponent* createObject();             \
    const ::kel::ClassInfo* GetClassInfo() const override { \
        return &Cls::ms_classinfo;                          \
    }

// In the class's .cpp, at namespace scope: defines the descriptor and the factory and registers the
// class under `Name` while the program starts.
//
// Static libraries drop object files that nothing references, and with them these registrations; the
// programs therefore link the libraries that hold controllers as whole archives (kel_link_program in
// framework/CMakeLists.txt).
#define KEL_REGISTER_CLASS_AS(Cls, Name)                                                         \
    ::kel::ClassInfo Cls::ms_classinfo(Name, &Cls::createObject);                                \
    ::kel::KelComponent* Cls::createObject() {                                                   \
        return new Cls();                                                                        \
    }                                                                                            \
    namespace {                                                                                  \
    const int KEL_CONCAT(kelClassRegistration_, __LINE__) = ::kel::Register(&Cls::ms_classinfo); \
    }

#define KEL_REGISTER_CLASS(Cls) KEL_REGISTER_CLASS_AS(Cls, #Cls)
