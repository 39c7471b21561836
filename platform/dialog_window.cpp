// A dialog as an FLTK window, laid out from the template in dialog units.
//
// FLTK comes in as a shared library, so every card module that shows a
// dialog shares one FLTK and one connection to the display.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog_backend.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_signal.h"
#include "platform/dialog_text.h"
#include "platform/dialog_window.h"

namespace {

constexpr Fl_Font kDialogFont = FL_HELVETICA;

// Template points to pixels at the usual 96 dots per inch.
int font_pixels(int points) {
    return std::max(8, static_cast<int>(std::lround((points > 0 ? points : 8) * 96.0 / 72.0)));
}

struct WindowDialog {
    Dialog dialog{};
    const DialogTemplate *tmpl = nullptr;
    DialogHandler handler = nullptr;
    void *context = nullptr;
    Fl_Double_Window *window = nullptr;
    std::vector<Fl_Widget *> widgets;  // one per template control, same order
    bool ended = false;
    int result = 0;
    int font_size = 11;
};

WindowDialog *self(Dialog *d) { return static_cast<WindowDialog *>(d->backend); }

Fl_Widget *find(WindowDialog *w, int id) {
    for (int i = 0; i < w->tmpl->control_count; ++i)
        if (w->tmpl->controls[i].id == id) return w->widgets[i];
    return nullptr;
}

const DialogControl *control_of(WindowDialog *w, Fl_Widget *widget) {
    for (std::size_t i = 0; i < w->widgets.size(); ++i)
        if (w->widgets[i] == widget) return &w->tmpl->controls[i];
    return nullptr;
}

void send_command(WindowDialog *w, int id) {
    if (!w->ended) w->handler(&w->dialog, id, w->context);
}

void ignore_callback(Fl_Widget *, void *) {}

void button_callback(Fl_Widget *widget, void *data) {
    auto *w = static_cast<WindowDialog *>(data);
    if (const DialogControl *c = control_of(w, widget)) send_command(w, c->id);
}

// The close box and Escape.
void window_callback(Fl_Widget *, void *data) {
    send_command(static_cast<WindowDialog *>(data), kDialogCancel);
}

// Static text; its "&" mnemonic moves the focus to `next`.
class LabelBox : public Fl_Box {
public:
    LabelBox(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { set_flag(SHORTCUT_LABEL); }
    Fl_Widget *next = nullptr;
};

// A mnemonic goes to the first control in template order that has it, as
// on the terminal: a label's leads to the control after it; a button's
// presses it; a check box's or radio button's clicks it.
bool activate_mnemonic(WindowDialog *w, int key) {
    for (int i = 0; i < w->tmpl->control_count; ++i) {
        const DialogControl &c = w->tmpl->controls[i];
        if (c.kind == ControlKind::Edit || mnemonic_key(w->widgets[i]->label()) != key) continue;
        Fl_Widget *widget = w->widgets[i];
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::CenteredText:
            if (Fl_Widget *next = static_cast<LabelBox *>(widget)->next) next->take_focus();
            break;
        case ControlKind::Button:
        case ControlKind::DefaultButton:
            widget->take_focus();
            send_command(w, c.id);
            break;
        case ControlKind::CheckBox:
            widget->take_focus();
            static_cast<Fl_Button *>(widget)->value(!static_cast<Fl_Button *>(widget)->value());
            break;
        case ControlKind::RadioButton:
            widget->take_focus();
            static_cast<Fl_Button *>(widget)->setonly();
            break;
        case ControlKind::Edit: break;
        }
        return true;
    }
    return false;
}

class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(int w, int h, const char *caption) : Fl_Double_Window(w, h, caption) {}
    WindowDialog *state = nullptr;
    int handle(int event) override {
        if (event != FL_SHORTCUT) return Fl_Double_Window::handle(event);
        Fl_Widget *focus = Fl::focus();
        const DialogControl *c = focus ? control_of(state, focus) : nullptr;
        // Enter presses the focused push button, as a push button with the
        // focus is the default one; with the focus elsewhere the Return
        // button takes it.
        if (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) {
            if (c && c->kind == ControlKind::Button) {
                send_command(state, c->id);
                return 1;
            }
            return Fl_Double_Window::handle(event);
        }
        // Letters are mnemonics with Alt, or without it outside edit boxes.
        const char *text = Fl::event_text();
        bool in_edit = c && c->kind == ControlKind::Edit;
        if (text && text[0] && !text[1] && (Fl::event_state(FL_ALT) || !in_edit) &&
            !Fl::event_state(FL_CTRL | FL_META) &&
            activate_mnemonic(state, std::tolower(static_cast<unsigned char>(text[0]))))
            return 1;
        return Fl_Double_Window::handle(event);
    }
};

Fl_Widget *make_widget(WindowDialog *w, const DialogControl &c, DialogRect r) {
    const char *text = c.text ? c.text : "";
    Fl_Widget *widget = nullptr;
    switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::CenteredText: {
        auto *box = new LabelBox(r.x, r.y, r.width, r.height);
        // A one-line label may run past its box (fonts differ from the ones
        // the sizes were made for) rather than lose its last letters.
        box->align(c.kind == ControlKind::Label
                       ? FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT
                       : FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP | FL_ALIGN_TOP);
        box->copy_label(text);
        widget = box;
        break;
    }
    case ControlKind::Edit: {
        auto *input = new Fl_Input(r.x, r.y, r.width, r.height);
        input->value(text);
        input->textsize(w->font_size);
        input->textfont(kDialogFont);
        input->when(FL_WHEN_NEVER);
        widget = input;
        break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        Fl_Button *button = c.kind == ControlKind::DefaultButton
                                ? new Fl_Return_Button(r.x, r.y, r.width, r.height)
                                : new Fl_Button(r.x, r.y, r.width, r.height);
        button->copy_label(text);
        button->callback(button_callback, w);
        widget = button;
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        Fl_Button *button =
            c.kind == ControlKind::CheckBox
                ? static_cast<Fl_Button *>(new Fl_Check_Button(r.x, r.y, r.width, r.height))
                : new Fl_Round_Button(r.x, r.y, r.width, r.height);
        if (c.kind == ControlKind::RadioButton) button->type(FL_RADIO_BUTTON);
        button->copy_label(text);
        widget = button;
        break;
    }
    }
    if (widget->callback() == Fl_Widget::default_callback) widget->callback(ignore_callback);
    widget->labelfont(kDialogFont);
    widget->labelsize(w->font_size);
    return widget;
}

void build(WindowDialog *w) {
    w->font_size = font_pixels(w->tmpl->font_points);
    fl_font(kDialogFont, w->font_size);
    const char *alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    double average = fl_width(alphabet) / 52.0, height = fl_height();
    DialogRect size =
        dialog_units_to_pixels({0, 0, w->tmpl->width, w->tmpl->height}, average, height);
    auto *window =
        new DialogWindow(size.width, size.height, w->tmpl->caption ? w->tmpl->caption : "");
    window->state = w;
    window->callback(window_callback, w);
    window->set_modal();
    window->xclass("tessary");
    Fl_Group *radio_group = nullptr;
    for (int i = 0; i < w->tmpl->control_count; ++i) {
        const DialogControl &c = w->tmpl->controls[i];
        DialogRect r = dialog_units_to_pixels({c.x, c.y, c.width, c.height}, average, height);
        // Consecutive radio buttons form a group: FLTK groups them by parent.
        if (c.kind == ControlKind::RadioButton && !radio_group) {
            radio_group = new Fl_Group(0, 0, size.width, size.height);
            radio_group->box(FL_NO_BOX);
        } else if (c.kind != ControlKind::RadioButton && radio_group) {
            radio_group->end();
            radio_group = nullptr;
        }
        w->widgets.push_back(make_widget(w, c, r));
    }
    if (radio_group) radio_group->end();
    window->end();
    // A label's mnemonic leads to the next control that takes the focus.
    for (int i = 0; i < w->tmpl->control_count; ++i) {
        auto *label = dynamic_cast<LabelBox *>(w->widgets[i]);
        if (!label) continue;
        for (int j = i + 1; j < w->tmpl->control_count; ++j) {
            ControlKind kind = w->tmpl->controls[j].kind;
            if (kind != ControlKind::Label && kind != ControlKind::CenteredText) {
                label->next = w->widgets[j];
                break;
            }
        }
    }
    window->position(std::max(0, (Fl::w() - size.width) / 2),
                     std::max(0, (Fl::h() - size.height) / 2));
    w->window = window;
}

// Takes a window down so that nothing of it is left: not on the screen, not
// in FLTK's queues, not in the display connection's pending events.
void dispose(Fl_Window *window) {
    window->hide();
    delete window;
    Fl::flush();
    XSync(fl_display, False);
    for (int i = 0; i < 100 && Fl::ready(); ++i) Fl::check();
    while (Fl::readqueue()) {
    }
}

// ---- Operations ------------------------------------------------------------

void op_set_text(Dialog *d, int id, const char *text) {
    Fl_Widget *widget = find(self(d), id);
    if (!widget) return;
    if (auto *input = dynamic_cast<Fl_Input *>(widget))
        input->value(text ? text : "");
    else
        widget->copy_label(text ? text : "");
    widget->redraw();
}

std::size_t op_get_text(Dialog *d, int id, char *out, std::size_t out_size) {
    Fl_Widget *widget = find(self(d), id);
    const char *text = "";
    if (auto *input = dynamic_cast<Fl_Input *>(widget))
        text = input->value();
    else if (widget && widget->label())
        text = widget->label();
    std::size_t length = std::strlen(text);
    if (out_size > 0) {
        std::size_t n = std::min(length, out_size - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
    }
    return length;
}

void op_set_checked(Dialog *d, int id, bool on) {
    if (auto *button = dynamic_cast<Fl_Button *>(find(self(d), id))) button->value(on ? 1 : 0);
}

bool op_is_checked(Dialog *d, int id) {
    auto *button = dynamic_cast<Fl_Button *>(find(self(d), id));
    return button && button->value() != 0;
}

void op_end(Dialog *d, int result) {
    self(d)->ended = true;
    self(d)->result = result;
}

void op_message(Dialog *owner, const char *caption, const char *text, MessageIcon icon) {
    window_show_message(owner ? self(owner)->window : nullptr, caption, text, icon);
}

bool op_choose_file(Dialog *, bool save, const FileFilter *filters, int filter_count, int flags,
                    char *path, std::size_t path_size) {
    return window_choose_file(save, filters, filter_count, flags, path, path_size);
}

constexpr DialogOps kWindowOps = {op_set_text, op_get_text, op_set_checked, op_is_checked,
                                  op_end,      op_message,  op_choose_file};

// The OK button's callback, and the window's own (Escape, the close box).
void message_ok(Fl_Widget *widget, void *) {
    Fl_Window *window = widget->as_window() ? widget->as_window() : widget->window();
    window->hide();
}

}  // namespace

bool window_display_available() {
    if (fl_display) return true;
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // XOpenDisplay fails quietly where FLTK's own opening would end the
    // program; FLTK then takes over the connection for good.
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    fl_open_display(display);
    return true;
}

int window_dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context) {
    if (!window_display_available()) return kDialogCancel;
    WindowDialog w;
    w.dialog = {&kWindowOps, &w};
    w.tmpl = tmpl;
    w.handler = handler;
    w.context = context;
    build(&w);
    handler(&w.dialog, kDialogOpening, context);
    if (!w.ended) {
        w.window->show();
        // A quit signal breaks into the wait (select returns EINTR); the
        // timeout only bounds how long a missed wake-up could last.
        while (!w.ended && w.window->shown() && !dialog_quit_requested()) Fl::wait(0.25);
        if (!w.ended && dialog_quit_requested()) send_command(&w, kDialogCancel);
    }
    dispose(w.window);
    return w.ended ? w.result : kDialogCancel;
}

void window_message_box(const char *caption, const char *text, MessageIcon icon) {
    if (window_display_available()) window_show_message(nullptr, caption, text, icon);
}

void window_show_message(Fl_Window *owner, const char *caption, const char *text,
                         MessageIcon icon) {
    const int size = font_pixels(8), margin = 12, icon_size = 40, button_w = 80, button_h = 26;
    fl_font(kDialogFont, size);
    int text_w = 360, text_h = 0;
    fl_measure(text ? text : "", text_w, text_h, 0);
    // Room beyond the measured lines, so the box wraps them where measured.
    text_w = std::max(text_w + 12, 160);
    int width = margin * 3 + icon_size + text_w,
        height = margin * 3 + std::max(icon_size, text_h) + button_h;
    auto *window = new Fl_Double_Window(width, height);
    window->copy_label(caption ? caption : "");
    window->set_modal();
    window->xclass("tessary");
    auto *mark =
        new Fl_Box(margin, margin, icon_size, icon_size, icon == MessageIcon::Error ? "X" : "!");
    mark->box(FL_OVAL_BOX);
    mark->color(icon == MessageIcon::Error ? FL_RED : FL_YELLOW);
    mark->labelcolor(icon == MessageIcon::Error ? FL_WHITE : FL_BLACK);
    mark->labelfont(FL_HELVETICA_BOLD);
    mark->labelsize(24);
    auto *body = new Fl_Box(margin * 2 + icon_size, margin, text_w, std::max(icon_size, text_h));
    body->copy_label(text ? text : "");
    body->labelfont(kDialogFont);
    body->labelsize(size);
    body->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_WRAP);
    auto *ok = new Fl_Return_Button((width - button_w) / 2, height - margin - button_h, button_w,
                                    button_h, "OK");
    ok->labelsize(size);
    ok->callback(message_ok);
    window->end();
    // Escape and the close box dismiss it as OK does.
    window->callback(message_ok);
    if (owner)
        window->position(owner->x() + (owner->w() - width) / 2,
                         owner->y() + (owner->h() - height) / 2);
    else
        window->position(std::max(0, (Fl::w() - width) / 2), std::max(0, (Fl::h() - height) / 2));
    window->show();
    while (window->shown() && !dialog_quit_requested()) Fl::wait(0.25);
    dispose(window);
}

// The FLTK chooser matches patterns without regard to case already; a list
// becomes one pattern, "*.*" every name as it does elsewhere.
std::string fltk_filter_list(const FileFilter *filters, int filter_count) {
    std::string list;
    for (int i = 0; i < filter_count; ++i) {
        std::vector<std::string> patterns;
        std::string all = filters[i].patterns ? filters[i].patterns : "";
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t end = all.find_first_of(",;", start);
            std::string p =
                all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            p.erase(0, p.find_first_not_of(' '));
            p.erase(p.find_last_not_of(' ') + 1);
            if (!p.empty()) patterns.push_back(p == "*.*" ? "*" : p);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        std::string pattern;
        if (patterns.size() == 1) {
            pattern.append(patterns[0]);
        } else if (!patterns.empty()) {
            for (const std::string &p : patterns) {
                pattern.push_back(pattern.empty() ? '{' : ',');
                pattern.append(p);
            }
            pattern.push_back('}');
        }
        // FLTK reads the pattern from the first parenthesis on, so the
        // description's own pattern part gives way to ours.
        std::string description = filters[i].description ? filters[i].description : "";
        description = description.substr(0, description.find('('));
        description.erase(description.find_last_not_of(' ') + 1);
        if (!list.empty()) list += '\t';
        list += description + " (" + pattern + ")";
    }
    return list;
}

bool window_choose_file(bool save, const FileFilter *filters, int filter_count, int flags,
                        char *path, std::size_t path_size) {
    if (!path || path_size == 0 || !window_display_available()) return false;
    char directory[PATH_MAX];
    if (!getcwd(directory, sizeof directory)) std::strcpy(directory, "/");
    std::string list = fltk_filter_list(filters, filter_count);
    Fl_File_Chooser chooser(directory, list.empty() ? "*" : list.c_str(),
                            save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                            save ? "Save As" : "Open");
    chooser.preview(0);
    chooser.filter_value(0);
    for (;;) {
        chooser.show();
        while (chooser.shown() && !dialog_quit_requested()) Fl::wait(0.25);
        if (dialog_quit_requested()) {
            chooser.hide();
            return false;
        }
        const char *chosen = chooser.value();
        if (!chosen || !*chosen) return false;
        FileCheck check = check_chosen_file(chosen, flags, path_size);
        if (check == FileCheck::Ok) {
            std::memcpy(path, chosen, std::strlen(chosen) + 1);
            return true;
        }
        std::string message = file_check_message(check, chosen);
        window_show_message(nullptr, save ? "Save As" : "Open", message.c_str(),
                            MessageIcon::Warning);
    }
}
