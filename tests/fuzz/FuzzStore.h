#pragma once

#include "platform/ObjectStore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace corvat::fuzz {

// The application object the store and the clients need, made once for the whole run.
void startApplication();

// One store file in a temporary folder for the whole run, with the account "alice"; empty
// again (bookmarks, tags and repositories deleted) once it has grown past a few hundred bookmarks,
// so that each input's work stays small.
ObjectStore& sharedStore();
void keepSmall(ObjectStore& store);

// The input as the body of an answer.
QByteArray body(const std::uint8_t* data, std::size_t size);

// Stops the run with the message when a property does not hold (libFuzzer then keeps the input).
void check(bool holds, const char* what);

}  // namespace corvat::fuzz
