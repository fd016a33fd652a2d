#pragma once

// libmdb's headers, in the order they need: glib first, because it is included from inside the
// extern "C" block of libmdb's headers, where its C++ parts break.
#include <glib.h>
#include <mdbsql.h>
#include <mdbtools.h>
