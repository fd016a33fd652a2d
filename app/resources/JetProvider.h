#pragma once

#include <memory>

#include "Ado.h"

namespace resources {

// The data provider for "Microsoft.Jet.OLEDB.4.0" connection strings, over libmdb.
std::unique_ptr<ado::Provider> MakeJetProvider();

}  // namespace resources
