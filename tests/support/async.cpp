#include "support/async.h"

namespace velyn::test {

template void await<void>(QCoro::Task<void>&&);
template bool await<bool>(QCoro::Task<bool>&&);
template int await<int>(QCoro::Task<int>&&);
template QString await<QString>(QCoro::Task<QString>&&);
template std::optional<QString> await<std::optional<QString>>(QCoro::Task<std::optional<QString>>&&);
template Json await<Json>(QCoro::Task<Json>&&);

} // namespace velyn::test
