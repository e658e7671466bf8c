// SPDX-License-Identifier: MIT
#include "errors/failure.h"

#include "lines/exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

namespace {

std::string readableTypeName(const std::type_info *type)
{
    if (!type)
        return "unknown";
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

Failure describedCurrentException()
{
    try {
        throw;
    } catch (const Exception &e) {
        return Failure{e.className(), e.message()};
    } catch (const std::bad_alloc &e) {
        // Its what() names a C++ type; the user is told what happened.
        return Failure{readableTypeName(&typeid(e)), kOutOfMemoryMessage};
    } catch (const std::exception &e) {
        return Failure{readableTypeName(&typeid(e)), e.what()};
    } catch (...) {
        return Failure{readableTypeName(abi::__cxa_current_exception_type()),
                       kUnknownExceptionMessage};
    }
}

} // namespace

Failure describeCurrentException() noexcept
{
    try {
        return describedCurrentException();
    } catch (...) {
        // The description itself found no memory. These two texts fit in
        // their strings without any.
        return Failure{"std::bad_alloc", kOutOfMemoryMessage};
    }
}
