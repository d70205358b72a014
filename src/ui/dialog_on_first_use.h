// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quellix::ui {

// A dialog that a command opens, made the first time the command needs it rather than before
// the main window first shows, which it then does sooner. Once made it stays until the holder
// goes, and with it what it holds between openings (the interval chosen last, the folder saved
// to last). Given a dialog made elsewhere, it is that dialog from the start.
template <typename Dialog>
class DialogOnFirstUse {
public:
    using Maker = std::function<std::unique_ptr<Dialog>()>;
    using Preparation = std::function<void(Dialog&)>;

    // The dialog at hand, owned by whoever made it; a command's caller may pass it as it is.
    DialogOnFirstUse(Dialog& made) : dialog_(&made) {}
    // The dialog that `make` makes, when it is first needed.
    explicit DialogOnFirstUse(Maker make) : make_(std::move(make)) {}

    DialogOnFirstUse(DialogOnFirstUse&&) noexcept = default;
    DialogOnFirstUse& operator=(DialogOnFirstUse&&) noexcept = default;
    DialogOnFirstUse(const DialogOnFirstUse&) = delete;
    DialogOnFirstUse& operator=(const DialogOnFirstUse&) = delete;
    ~DialogOnFirstUse() = default;

    Dialog& get()
    {
        if (dialog_ == nullptr) {
            owned_ = make_();
            dialog_ = owned_.get();
            for (const Preparation& prepare : preparations_)
                prepare(*dialog_);
            preparations_.clear();
        }
        return *dialog_;
    }
    Dialog* operator->() { return &get(); }

    bool made() const { return dialog_ != nullptr; }

    // Runs `prepare` on the dialog once it is made: at once if it is, else as it is made.
    void whenMade(Preparation prepare)
    {
        if (dialog_ != nullptr)
            prepare(*dialog_);
        else
            preparations_.push_back(std::move(prepare));
    }

private:
    Maker make_;
    std::vector<Preparation> preparations_;
    std::unique_ptr<Dialog> owned_;
    Dialog* dialog_ = nullptr;
};

} // namespace quellix::ui
