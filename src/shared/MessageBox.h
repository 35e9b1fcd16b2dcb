#pragma once

#include <QString>
#include <functional>

// Message boxes as core code asks for them. The user interface binds the real boxes at start-up;
// tests bind a recorder. Without a binding the message goes to the error output.
class TMessageBox final {
public:
    // None: a plain box, the text and an OK button.
    enum class Icon { None, Information, Warning, Error };
    using Presenter = std::function<void(Icon icon, const QString& caption, const QString& text)>;

    TMessageBox() = delete;

    static void setPresenter(Presenter presenter);
    static void show(Icon icon, const QString& caption, const QString& text);
    // An error box captioned with the program's name.
    static void showError(const QString& text);
};
