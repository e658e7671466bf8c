#pragma once

#include <QString>

#include <exception>
#include <string>

// The one place that shows a failure to the user: a modal box with the
// message, the application's title as caption, an OK button and the stop
// icon, owned by the main window. The application goes on afterwards.
class ErrorDisplay {
public:
    // Shows the failure and returns once the user has dismissed the box.
    // Never throws: it is called where Qt called our code.
    static void show(const std::exception_ptr &failure) noexcept;

    // The box's text for a message: its bytes as Latin-1, with a "." added
    // when the last byte sorts after "." (above 0x2E).
    static QString boxText(const std::string &message);

private:
    static void showBox(const QString &text);
};
