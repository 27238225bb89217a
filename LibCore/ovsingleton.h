#pragma once

namespace Orvalin {

// One process-wide instance of T, created on first use or installed explicitly. Only an instance
// the template created, or one installed as owned, is deleted when it is released.
template <class T> class OvSingleton
{
public:
    virtual ~OvSingleton() = default;

    static T* instance()
    {
        if (!s_instance) {
            T* created = new T();
            // The constructor may have installed itself (unowned); that installation stands.
            if (!s_instance) {
                s_instance = created;
                s_owned = true;
            }
        }
        return s_instance;
    }

    static bool has_instance() { return s_instance != nullptr; }

    static void set_instance(T* object, bool owned)
    {
        if (s_instance)
            return;
        s_instance = object;
        s_owned = owned;
    }

    static void replace_instance(T* object)
    {
        delete_instance();
        s_instance = object;
        s_owned = true;
    }

    static void delete_instance()
    {
        if (!s_instance)
            return;
        T* old = s_instance;
        bool owned = s_owned;
        s_instance = nullptr;
        s_owned = false;
        if (owned)
            delete old;
    }

private:
    static inline T* s_instance = nullptr;
    static inline bool s_owned = false;
};

} // namespace Orvalin
