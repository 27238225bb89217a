#pragma once

#include "ovptrarray.h"

namespace Orvalin {

// The second base of a typed database class T: the process-wide pool that owns every database of
// that class made through create. A database stays in the pool, also after its window has
// closed, until the process exits; the pool then deletes them all.
template <class T> class OvDBFactory
{
public:
    virtual ~OvDBFactory() = default;

    // A new database that the pool owns.
    static T* create()
    {
        T* database = new T;
        pool().add(database);
        return database;
    }

    static const OvPtrArray<T>& get_pool() { return pool(); }

    // Deletes a database of the pool that nothing will use, such as one whose window was given
    // no file; any other pointer is left alone.
    static void destroy(T* database)
    {
        OvPtrArray<T>& databases = pool();
        for (int i = 0; i < databases.length(); ++i) {
            if (databases[i] == database) {
                databases.remove(i);
                return;
            }
        }
    }

private:
    // Made on first use, so it is destroyed before the services that were set up earlier (the
    // error service among them) which the databases' destructors still use.
    static OvPtrArray<T>& pool()
    {
        static OvPtrArray<T> databases(true);
        return databases;
    }
};

} // namespace Orvalin
