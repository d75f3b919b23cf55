#pragma once

#include "app_objects.h"
#include "temp_store.h"

// Holds the store so that it is made before, and gone after, the objects that use it.
struct TempStoreHolder
{
    TempStore store;
};

// The program-wide objects around a fresh temporary store, opened on the calling thread.
struct AppFixture : TempStoreHolder, AppObjects
{
    explicit AppFixture(View withView = View::None)
        : AppObjects(&store.connection, store.path, withView)
    {
    }
};
