#pragma once

#include <string>
#include <utility>

#include "DefinitionPage.h"
#include "Libmdb.h"
#include "platform/Error.h"

namespace resources::jet {

// An open database file: libmdb's handle with its catalog read, and what page 0 told.
struct Database {
  Database(std::string path, DefinitionPage page, MdbHandle* mdb)
      : path(std::move(path)), page(page), mdb(mdb) {}
  ~Database() { mdb_close(mdb); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[noreturn]] void Damaged(const std::string& what) const {
    throw platform::RuntimeError("The database '" + path + "' is damaged: " + what + ".");
  }

  std::string path;
  DefinitionPage page;
  MdbHandle* mdb;
};

}  // namespace resources::jet
