// A dialog that a test drives by hand, for testing a card's dialog handler
// without any display.
//
//   FakeDialog fake;
//   fake.open(&kDiskDialog, disk_dialog_handler, nullptr);  // kDialogOpening
//   EXPECT_EQ(fake.text(1), "disk6a.dsk");
//   fake.file_choices.push_back("/tmp/x.dsk");    // the user picks this file
//   fake.command(3);                              // Browse
//   fake.type(5, "");                             // the user empties drive 2
//   fake.command(7);                              // OK
//   EXPECT_TRUE(fake.ended());  EXPECT_EQ(fake.result(), 0);
//   EXPECT_TRUE(fake.misuse.empty());
//
// For code that calls dialog_run or dialog_message_box itself, install the
// fake: while `installed` lives, dialog_run opens the template in the fake,
// calls `on_run` (which plays the user's part) and returns the result, and
// message boxes without owner are recorded in `messages`.
//
//   FakeDialog fake;
//   FakeDialog::Installed installed(fake);
//   fake.on_run = [](FakeDialog &f) { f.click(1); f.command(6); };
//   firmware_config();
#pragma once

#include "platform/dialog.h"

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FakeDialogMessage {
    std::string caption;
    std::string text;
    MessageIcon icon;
    bool owned;  // shown over the dialog (dialog_message) or on its own
};

struct FakeFileRequest {
    bool save;
    std::vector<FileFilter> filters;  // pointers into the caller's table
    int flags;
    std::size_t path_size;
};

class FakeDialog {
public:
    struct Control {
        int id;
        ControlKind kind;
        std::string text;
        bool checked;
    };

    // What the user picks in the next file dialogs, in order; nullopt (or an
    // empty queue) cancels the file dialog.
    std::deque<std::optional<std::string>> file_choices;
    // Every file dialog the handler asked for.
    std::vector<FakeFileRequest> file_requests;
    // Every message box, owned or not.
    std::vector<FakeDialogMessage> messages;
    // Things a real dialog would not do or allow: unknown control ids, a
    // command after the dialog ended, dialog_end twice. Tests expect it empty.
    std::vector<std::string> misuse;
    // Plays the user's part when the code under test calls dialog_run.
    std::function<void(FakeDialog &)> on_run;
    // Templates opened through dialog_run while installed.
    std::vector<const DialogTemplate *> runs;

    FakeDialog() {
        dialog_.ops = &kOps;
        dialog_.backend = this;
    }
    FakeDialog(const FakeDialog &) = delete;
    FakeDialog &operator=(const FakeDialog &) = delete;

    // Loads the template's controls (texts as in the template, nothing
    // checked) and calls the handler with kDialogOpening.
    void open(const DialogTemplate *tmpl, DialogHandler handler, void *context) {
        tmpl_ = tmpl;
        handler_ = handler;
        context_ = context;
        ended_ = false;
        result_ = 0;
        controls_.clear();
        for (int i = 0; i < tmpl->control_count; ++i) {
            const DialogControl &c = tmpl->controls[i];
            controls_.push_back({c.id, c.kind, c.text ? c.text : "", false});
        }
        handler_(&dialog_, kDialogOpening, context_);
    }

    // Sends a command (a button pressed, kDialogCancel) to the handler.
    // Returns true once the dialog has ended.
    bool command(int id) {
        if (ended_) {
            misuse.push_back("command " + std::to_string(id) + " after the dialog ended");
            return true;
        }
        if (id != kDialogCancel) {
            Control *c = find(id);
            if (!c || (c->kind != ControlKind::Button && c->kind != ControlKind::DefaultButton))
                misuse.push_back("command " + std::to_string(id) + " is no push button");
        }
        handler_(&dialog_, id, context_);
        return ended_;
    }

    // The user clicks a check box (toggles it) or a radio button (checks it
    // and clears the others of its group); neither sends a command.
    void click(int id) {
        Control *c = find(id);
        if (!c) return;
        if (c->kind == ControlKind::CheckBox) {
            c->checked = !c->checked;
        } else if (c->kind == ControlKind::RadioButton) {
            std::size_t at = static_cast<std::size_t>(c - controls_.data());
            std::size_t first = at, last = at;
            while (first > 0 && controls_[first - 1].kind == ControlKind::RadioButton) --first;
            while (last + 1 < controls_.size() &&
                   controls_[last + 1].kind == ControlKind::RadioButton)
                ++last;
            for (std::size_t i = first; i <= last; ++i) controls_[i].checked = (i == at);
        } else {
            misuse.push_back("click on control " + std::to_string(id) +
                             ", no check box or radio button");
        }
    }

    // The user replaces an edit box's text.
    void type(int id, const std::string &text) {
        if (Control *c = find(id)) c->text = text;
    }

    std::string text(int id) {
        Control *c = find(id);
        return c ? c->text : std::string();
    }
    bool checked(int id) {
        Control *c = find(id);
        return c && c->checked;
    }
    bool ended() const { return ended_; }
    int result() const { return result_; }
    Dialog *dialog() { return &dialog_; }
    const DialogTemplate *opened_template() const { return tmpl_; }

    // Routes dialog_run and dialog_message_box to `fake` while it lives.
    class Installed {
    public:
        explicit Installed(FakeDialog &fake) {
            current() = &fake;
            dialog_set_test_backend(&kTestBackend);
        }
        ~Installed() {
            dialog_set_test_backend(nullptr);
            current() = nullptr;
        }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    Dialog dialog_{};
    const DialogTemplate *tmpl_ = nullptr;
    DialogHandler handler_ = nullptr;
    void *context_ = nullptr;
    std::vector<Control> controls_;
    bool ended_ = false;
    int result_ = 0;

    Control *find(int id) {
        for (Control &c : controls_)
            if (c.id == id) return &c;
        misuse.push_back("no control " + std::to_string(id));
        return nullptr;
    }

    static FakeDialog *self(Dialog *d) { return static_cast<FakeDialog *>(d->backend); }

    static void set_text(Dialog *d, int id, const char *text) {
        if (Control *c = self(d)->find(id)) c->text = text ? text : "";
    }
    static std::size_t get_text(Dialog *d, int id, char *out, std::size_t out_size) {
        Control *c = self(d)->find(id);
        std::string text = c ? c->text : std::string();
        if (out_size > 0) {
            std::size_t n = text.size() < out_size - 1 ? text.size() : out_size - 1;
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
        }
        return text.size();
    }
    static void set_checked(Dialog *d, int id, bool on) {
        if (Control *c = self(d)->find(id)) c->checked = on;
    }
    static bool is_checked(Dialog *d, int id) {
        Control *c = self(d)->find(id);
        return c && c->checked;
    }
    static void end(Dialog *d, int result) {
        FakeDialog *f = self(d);
        if (f->ended_) f->misuse.push_back("dialog_end called twice");
        f->ended_ = true;
        f->result_ = result;
    }
    static void message(Dialog *owner, const char *caption, const char *text, MessageIcon icon) {
        FakeDialog *f = owner ? self(owner) : current();
        if (f)
            f->messages.push_back(
                {caption ? caption : "", text ? text : "", icon, owner != nullptr});
    }
    static bool choose_file(Dialog *owner, bool save, const FileFilter *filters, int filter_count,
                            int flags, char *path, std::size_t path_size) {
        FakeDialog *f = self(owner);
        f->file_requests.push_back(
            {save, std::vector<FileFilter>(filters, filters + filter_count), flags, path_size});
        if (f->file_choices.empty()) return false;
        std::optional<std::string> choice = f->file_choices.front();
        f->file_choices.pop_front();
        // A real file dialog refuses a path that does not fit the buffer.
        if (!choice || choice->size() + 1 > path_size) return false;
        std::memcpy(path, choice->c_str(), choice->size() + 1);
        return true;
    }

    static FakeDialog *&current() {
        static FakeDialog *installed = nullptr;
        return installed;
    }
    static int run(const DialogTemplate *tmpl, DialogHandler handler, void *context) {
        FakeDialog *f = current();
        f->runs.push_back(tmpl);
        f->open(tmpl, handler, context);
        if (f->on_run) f->on_run(*f);
        if (!f->ended_) {
            f->misuse.push_back("dialog_run returned with the dialog still open");
            return kDialogCancel;
        }
        return f->result_;
    }
    static void message_box(const char *caption, const char *text, MessageIcon icon) {
        message(nullptr, caption, text, icon);
    }

    static constexpr DialogOps kOps = {set_text, get_text, set_checked, is_checked,
                                       end,      message,  choose_file};
    static constexpr DialogTestBackend kTestBackend = {run, message_box};
};
