// SPDX-License-Identifier: MIT
#include "errors/exceptiondescription.h"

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

} // namespace

ExceptionDescription describeException(const std::exception_ptr &failure)
{
    if (!failure)
        return {"unknown", kUnknownExceptionMessage};
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &e) {
        return {e.className(), e.message()};
    } catch (const std::bad_alloc &e) {
        // Its what() names a C++ type; the user is told what happened.
        return {readableTypeName(&typeid(e)), kOutOfMemoryMessage};
    } catch (const std::exception &e) {
        return {readableTypeName(&typeid(e)), e.what()};
    } catch (...) {
        return {readableTypeName(abi::__cxa_current_exception_type()), kUnknownExceptionMessage};
    }
}
