// Exception, the layer's general exception carrying a message for the user; one that escapes an
// event handler is shown by the application object.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The general exception class of the layer: it carries a message for the
// user. Thrown for misuse by a programmer; the application object shows the
// message when one escapes an event handler.
class Exception : public std::exception {
public:
    explicit Exception(std::string AMessage) : Message(std::move(AMessage)) {}
    const char *what() const noexcept override { return Message.c_str(); }

    std::string Message;
};
