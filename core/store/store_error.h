// Failures of the local store.
#pragma once

#include <stdexcept>

namespace corvexa::store {

// The store could not be opened, read or written (disk, permissions, a damaged file).
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A stored value did not decrypt (another at-rest key, an altered or a moved value). The read
// that met it has already cleared the whole store; the message names the cause, never contents.
class UndecryptableValueError : public StoreError {
  public:
    using StoreError::StoreError;
};

}  // namespace corvexa::store
