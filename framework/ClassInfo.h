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

// In the class's .cpp, at namespace scope: defines the descriptor and the factory of a class that layouts
// name as `Name`. The class is registered by its module's registration function (registerLobbyClasses,
// registerTableClasses), which the application calls at start-up: a static library drops object files
// that nothing references, so registrations from static initialisers would depend on how a program is
// linked.
#define KEL_DEFINE_CLASS_AS(Cls, Name)                            \
    ::kel::ClassInfo Cls::ms_classinfo(Name, &Cls::createObject); \
    ::kel::KelComponent* Cls::createObject() {                    \
        return new Cls();                                         \
    }

#define KEL_DEFINE_CLASS(Cls) KEL_DEFINE_CLASS_AS(Cls, #Cls)

// Defines and registers while the program starts: only for classes in a program's own source files (test
// probes), never in a library.
#define KEL_REGISTER_CLASS_AS(Cls, Name)                                                         \
    KEL_DEFINE_CLASS_AS(Cls, Name)                                                               \
    namespace {                                                                                  \
    const int KEL_CONCAT(kelClassRegistration_, __LINE__) = ::kel::Register(&Cls::ms_classinfo); \
    }

#define KEL_REGISTER_CLASS(Cls) KEL_REGISTER_CLASS_AS(Cls, #Cls)
