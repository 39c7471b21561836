// A dialog on the controlling terminal: the template mapped to character
// cells, Tab between controls, Space for check boxes, radio buttons and
// buttons, Enter for the default button, Escape for cancel.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog_backend.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_signal.h"
#include "platform/dialog_terminal.h"
#include "platform/dialog_text.h"

namespace {

// Per-control state kept beside its template entry; `text` starts as the template's text and is
// what edit boxes change and op_get_text reports. `cursor` and `scroll` are byte indexes into
// `text`, and draw_control moves `scroll` so the cursor stays in view.
struct TerminalControl {
    const DialogControl *source;
    std::string text;  // labels and buttons keep their "&" marks
    bool checked = false;
    DialogRect cell{};
    std::size_t cursor = 0;  // edit boxes: insertion point and first shown byte
    std::size_t scroll = 0;
};

// One running dialog; `dialog` carries the ops table to the handler, and its backend pointer leads
// back here through self(). `focus` indexes `controls` and stays -1 while nothing can take focus;
// `ended` and `result` are set by op_end and read by the loop in terminal_dialog_run.
struct TerminalDialog {
    Dialog dialog;
    const DialogTemplate *tmpl;
    DialogHandler handler;
    void *context;
    std::vector<TerminalControl> controls;
    int focus = -1;
    bool ended = false;
    int result = 0;
    WINDOW *window = nullptr;
};

bool takes_focus(ControlKind kind) {
    return kind != ControlKind::Label && kind != ControlKind::CenteredText;
}

bool is_push_button(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::DefaultButton;
}

// Valid only for Dialogs made by terminal_dialog_run, whose backend points at the TerminalDialog
// holding them.
TerminalDialog *self(Dialog *d) { return static_cast<TerminalDialog *>(d->backend); }

// The first control with that id, or null for an unknown id, which the operations below then
// ignore.
TerminalControl *find(TerminalDialog *t, int id) {
    for (TerminalControl &c : t->controls)
        if (c.source->id == id) return &c;
    return nullptr;
}

// ---- Drawing --------------------------------------------------------------

// Writes at most `width` columns of `text`, the mnemonic underlined.
void put_label(WINDOW *w, int y, int x, int width, const MnemonicText &label, attr_t attr) {
    // Nothing is written when width is zero or less.
    int n = std::min<int>(width, static_cast<int>(label.shown.size()));
    for (int i = 0; i < n; ++i) {
        attr_t a = attr | (i == label.mnemonic ? A_UNDERLINE : 0);
        // The byte goes through unsigned char so that bytes above 127 do not sign-extend into
        // chtype's attribute bits.
        mvwaddch(w, y, x + i, static_cast<unsigned char>(label.shown[i]) | a);
    }
}

// Text that is left aligned may run on past its control's cells, up to the
// next control on its rows or the frame: a check box's mark takes far more
// room in cells than in a window, and cutting "Disengage on Reset" short
// would help nobody.
int room_for_text(TerminalDialog *t, const TerminalControl &c) {
    // The inside's right edge in the controls' cell coordinates, before neighbours narrow it.
    int limit = getmaxx(t->window) - 2;
    for (const TerminalControl &other : t->controls) {
        if (&other == &c || other.cell.x <= c.cell.x) continue;
        bool shares_a_row =
            other.cell.y < c.cell.y + c.cell.height && c.cell.y < other.cell.y + other.cell.height;
        // One blank column is kept before the neighbour. Example: check box at x 2, width 6,
        // button at x 20 on the same row, window 40 wide: limit min(38, 19) = 19, room max(6, 17)
        // = 17.
        if (shares_a_row) limit = std::min(limit, other.cell.x - 1);
    }
    // Never narrower than the control's own cells.
    return std::max(c.cell.width, limit - c.cell.x);
}

void draw_control(TerminalDialog *t, TerminalControl &c, bool focused) {
    WINDOW *w = t->window;
    // Cells are relative to the inside, and the frame takes row 0 and column 0, hence the +1.
    int y = c.cell.y + 1, x = c.cell.x + 1, width = c.cell.width;
    ControlKind kind = c.source->kind;
    if (kind == ControlKind::Label || kind == ControlKind::CheckBox ||
        kind == ControlKind::RadioButton)
        width = room_for_text(t, c);
    // Never draw over the frame.
    width = std::min(width, getmaxx(w) - 1 - x);
    // Controls that a shrunk window cannot show at all are skipped.
    if (width <= 0 || y >= getmaxy(w) - 1) return;
    attr_t focus_attr = focused ? A_REVERSE : A_NORMAL;
    switch (c.source->kind) {
    case ControlKind::Label:
    case ControlKind::CenteredText: {
        MnemonicText label = parse_mnemonic(c.text.c_str());
        // wrap_text ignores height; the loop below drops rows beyond the control's height or the
        // bottom frame.
        std::vector<std::string> lines = wrap_text(label.shown, width);
        int mnemonic = label.mnemonic;
        for (int row = 0; row < c.cell.height && row < static_cast<int>(lines.size()); ++row) {
            if (y + row >= getmaxy(w) - 1) break;
            MnemonicText line{lines[row],
                              mnemonic < static_cast<int>(lines[row].size()) ? mnemonic : -1};
            // The mnemonic counts into the whole text; shifting it past each drawn line leaves it
            // in range only on the line it lands in and negative afterwards, where put_label
            // underlines nothing.
            if (mnemonic >= 0) mnemonic -= static_cast<int>(lines[row].size()) + 1;
            int indent = 0;
            if (c.source->kind == ControlKind::CenteredText)
                indent = std::max(0, (width - static_cast<int>(line.shown.size())) / 2);
            put_label(w, y + row, x + indent, width - indent, line, A_NORMAL);
        }
        break;
    }
    case ControlKind::Edit: {
        // Keeps the cursor within scroll to scroll + width - 1: width 10, cursor 15, scroll 0
        // becomes scroll 6, cursor in the last column. place_cursor relies on this having run.
        if (c.cursor < c.scroll) c.scroll = c.cursor;
        if (c.cursor >= c.scroll + static_cast<std::size_t>(width))
            c.scroll = c.cursor - static_cast<std::size_t>(width) + 1;
        for (int i = 0; i < width; ++i) {
            std::size_t at = c.scroll + static_cast<std::size_t>(i);
            // Past the text, underlined spaces show the box's extent.
            chtype ch = at < c.text.size() ? static_cast<unsigned char>(c.text[at]) : ' ';
            mvwaddch(w, y, x + i, ch | A_UNDERLINE | (focused ? A_BOLD : 0));
        }
        break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        MnemonicText label = parse_mnemonic(c.text.c_str());
        bool is_default = c.source->kind == ControlKind::DefaultButton;
        MnemonicText shown{(is_default ? "<" : "[") + std::string(" ") + label.shown + " " +
                               (is_default ? ">" : "]"),
                           label.mnemonic >= 0 ? label.mnemonic + 2 : -1};
        int indent = std::max(0, (width - static_cast<int>(shown.shown.size())) / 2);
        put_label(w, y, x + indent, width - indent, shown, focus_attr | (is_default ? A_BOLD : 0));
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        bool radio = c.source->kind == ControlKind::RadioButton;
        const char *mark = radio ? (c.checked ? "(*)" : "( )") : (c.checked ? "[X]" : "[ ]");
        // The mark takes 3 columns and only it is reversed when focused; the label starts after
        // one blank column, so it needs width above 4.
        mvwaddnstr(w, y, x, mark, std::min(width, 3));
        mvwchgat(w, y, x, std::min(width, 3), focus_attr, 0, nullptr);
        if (width > 4) put_label(w, y, x + 4, width - 4, parse_mnemonic(c.text.c_str()), A_NORMAL);
        break;
    }
    }
}

void place_cursor(TerminalDialog *t) {
    if (t->focus < 0) {
        curs_set(0);
        return;
    }
    TerminalControl &c = t->controls[t->focus];
    int y = c.cell.y + 1, x = c.cell.x + 1;
    if (c.source->kind == ControlKind::Edit) {
        curs_set(1);
        // The column is cursor minus scroll, which draw_control has just brought within the box.
        wmove(t->window, y, x + static_cast<int>(c.cursor - c.scroll));
    } else if (c.source->kind == ControlKind::CheckBox ||
               c.source->kind == ControlKind::RadioButton) {
        curs_set(0);
        // The cursor sits on the middle of the mark.
        wmove(t->window, y, x + 1);
    } else {
        curs_set(0);
        wmove(t->window, y, x);
    }
}

void lay_out(TerminalDialog *t) {
    // One row and column on each side are left for the frame.
    CellScale scale = cell_scale_for(t->tmpl, COLS - 2, LINES - 2);
    DialogRect inside = dialog_size_in_cells(t->tmpl, scale);
    for (TerminalControl &c : t->controls) c.cell = control_in_cells(*c.source, scale);
    // Capped to the screen, so on a small screen the frame and draw_control's checks cut off
    // whatever does not fit.
    int height = std::min(inside.height + 2, LINES), width = std::min(inside.width + 2, COLS);
    // A resize lays out again and replaces the window; if newwin fails, `window` stays null and
    // the run loop stops.
    if (t->window) delwin(t->window);
    t->window =
        newwin(height, width, std::max(0, (LINES - height) / 2), std::max(0, (COLS - width) / 2));
    // With keypad on, arrows, Home, End and the like arrive as single KEY_ codes, which handle_key
    // and edit_key compare against.
    if (t->window) keypad(t->window, TRUE);
}

void draw(TerminalDialog *t) {
    // Clearing stdscr wipes what an earlier window left outside the dialog; both windows are
    // queued with wnoutrefresh and sent by one doupdate.
    werase(stdscr);
    wnoutrefresh(stdscr);
    WINDOW *w = t->window;
    werase(w);
    box(w, 0, 0);
    std::string caption = std::string(" ") + (t->tmpl->caption ? t->tmpl->caption : "") + " ";
    // The caption sits on the top border from column 2, clipped to end before the corner.
    mvwaddnstr(w, 0, 2, caption.c_str(), std::max(0, getmaxx(w) - 4));
    for (std::size_t i = 0; i < t->controls.size(); ++i)
        draw_control(t, t->controls[i], static_cast<int>(i) == t->focus);
    place_cursor(t);
    wnoutrefresh(w);
    doupdate();
}

// ---- Behaviour -------------------------------------------------------------

void send_command(TerminalDialog *t, int id) { t->handler(&t->dialog, id, t->context); }

void move_focus(TerminalDialog *t, int step) {
    int n = static_cast<int>(t->controls.size());
    for (int i = 1; i <= n; ++i) {
        // With no focus the base is -1 going forward and 0 going back, so the first step lands on
        // the first or last control. (step * i) % n may be negative; adding n then taking % n
        // brings it into 0..n-1. Example: n 4, focus 0, step -1, i 1: (0 - 1 + 4) % 4 = 3. With n
        // 0 the loop never runs, and focus stays unchanged if nothing can take it.
        int at = ((t->focus < 0 ? (step > 0 ? -1 : 0) : t->focus) + step * i % n + n) % n;
        if (takes_focus(t->controls[at].source->kind)) {
            t->focus = at;
            return;
        }
    }
}

// Consecutive radio buttons form a group, as automatic radio buttons do.
void check_radio(TerminalDialog *t, int at) {
    // The group is the longest run of RadioButton entries around `at` in template order; every one
    // in it is cleared except `at`.
    int first = at, last = at, n = static_cast<int>(t->controls.size());
    while (first > 0 && t->controls[first - 1].source->kind == ControlKind::RadioButton) --first;
    while (last + 1 < n && t->controls[last + 1].source->kind == ControlKind::RadioButton) ++last;
    for (int i = first; i <= last; ++i) t->controls[i].checked = (i == at);
}

// What a click does: push buttons send their command, the others change.
void activate(TerminalDialog *t, int at) {
    TerminalControl &c = t->controls[at];
    switch (c.source->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton: send_command(t, c.source->id); break;
    case ControlKind::CheckBox: c.checked = !c.checked; break;
    case ControlKind::RadioButton: check_radio(t, at); break;
    default: break;
    }
}

// A mnemonic of a label moves to the control after it; of any other control,
// focuses and clicks it.
bool activate_mnemonic(TerminalDialog *t, int key) {
    // mnemonic_key reports lower case, so S and s both match "&Save".
    key = std::tolower(key);
    int n = static_cast<int>(t->controls.size());
    for (int i = 0; i < n; ++i) {
        // Edit boxes are skipped: their text is what the user typed, not a label.
        if (mnemonic_key(t->controls[i].text.c_str()) != key ||
            t->controls[i].source->kind == ControlKind::Edit)
            continue;
        if (!takes_focus(t->controls[i].source->kind)) {
            // A label's mnemonic only moves focus to the next focusable control after it and
            // clicks nothing; true is returned even when no such control follows.
            for (int j = i + 1; j < n; ++j)
                if (takes_focus(t->controls[j].source->kind)) {
                    t->focus = j;
                    break;
                }
            return true;
        }
        // The first match in template order wins.
        t->focus = i;
        activate(t, i);
        return true;
    }
    return false;
}

void press_default(TerminalDialog *t) {
    // Enter on a focused push button clicks it; otherwise the first DefaultButton in template
    // order is clicked; with neither, Enter does nothing.
    if (t->focus >= 0 && is_push_button(t->controls[t->focus].source->kind)) {
        activate(t, t->focus);
        return;
    }
    for (std::size_t i = 0; i < t->controls.size(); ++i)
        if (t->controls[i].source->kind == ControlKind::DefaultButton) {
            activate(t, static_cast<int>(i));
            return;
        }
}

// Keys an edit box takes; false for keys it leaves to the dialog.
bool edit_key(TerminalControl &c, int key) {
    std::string &s = c.text;
    if (key == KEY_LEFT) {
        if (c.cursor > 0) --c.cursor;
    } else if (key == KEY_RIGHT) {
        if (c.cursor < s.size()) ++c.cursor;
    } else if (key == KEY_HOME || key == 1) {
        c.cursor = 0;
    } else if (key == KEY_END || key == 5) {
        c.cursor = s.size();
    } else if (terminal_key_is_backspace(key)) {
        if (c.cursor > 0) s.erase(--c.cursor, 1);
    } else if (key == KEY_DC) {
        if (c.cursor < s.size()) s.erase(c.cursor, 1);
    } else if (key == 21) {  // Ctrl-U empties the box
        s.clear();
        c.cursor = 0;
    } else if (key >= 32 && key < 256 && key != 127) {
        s.insert(c.cursor++, 1, static_cast<char>(key));
    } else {
        return false;
    }
    return true;
}

void handle_key(TerminalDialog *t, int key) {
    TerminalControl *focused = t->focus >= 0 ? &t->controls[t->focus] : nullptr;
    ControlKind kind = focused ? focused->source->kind : ControlKind::Label;
    // Escape, Tab, the arrows and Enter are handled before the edit box sees a key, so edit_key
    // never takes them. Space and printable keys on a focused edit box go into its text instead of
    // clicking or acting as mnemonics.
    if (key == 27) {
        // Escape alone cancels; Escape and a key at once is Alt with that key.
        wtimeout(t->window, 0);
        int next = wgetch(t->window);
        wtimeout(t->window, -1);
        if (next == ERR)
            send_command(t, kDialogCancel);
        else
            activate_mnemonic(t, next);
    } else if (key == '\t' || (key == KEY_DOWN && kind != ControlKind::RadioButton)) {
        move_focus(t, 1);
    } else if (key == KEY_BTAB || (key == KEY_UP && kind != ControlKind::RadioButton)) {
        move_focus(t, -1);
    } else if ((key == KEY_DOWN || key == KEY_UP) && kind == ControlKind::RadioButton) {
        // Up and Down on a radio button move within its group and check the new one; at the
        // group's end nothing happens, and Tab leaves the group.
        int next = t->focus + (key == KEY_DOWN ? 1 : -1);
        if (next >= 0 && next < static_cast<int>(t->controls.size()) &&
            t->controls[next].source->kind == ControlKind::RadioButton) {
            t->focus = next;
            check_radio(t, next);
        }
    } else if (terminal_key_is_enter(key)) {
        press_default(t);
    } else if (kind == ControlKind::Edit && edit_key(*focused, key)) {
        // taken by the edit box
    } else if (key == ' ' && focused) {
        // With nothing focused, Space falls through every branch and does nothing.
        activate(t, t->focus);
    } else if (key > ' ' && key < 127) {
        activate_mnemonic(t, key);
    }
}

// ---- Operations ------------------------------------------------------------

void op_set_text(Dialog *d, int id, const char *text) {
    if (TerminalControl *c = find(self(d), id)) {
        c->text = text ? text : "";
        // The cursor goes to the end with scroll 0; the next draw scrolls so the end is in view.
        c->cursor = c->text.size();
        c->scroll = 0;
    }
}

std::size_t op_get_text(Dialog *d, int id, char *out, std::size_t out_size) {
    TerminalControl *c = find(self(d), id);
    const std::string empty;
    const std::string &text = c ? c->text : empty;
    if (out_size > 0) {
        // The full length is returned whatever out_size is, so a result of out_size or more means
        // the copy was cut; at most out_size - 1 bytes are copied plus a terminator, and out_size
        // 0 writes nothing. An unknown id reads as empty and returns 0.
        std::size_t n = std::min(text.size(), out_size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size();
}

void op_set_checked(Dialog *d, int id, bool on) {
    if (TerminalControl *c = find(self(d), id)) c->checked = on;
}

bool op_is_checked(Dialog *d, int id) {
    TerminalControl *c = find(self(d), id);
    return c && c->checked;
}

void op_end(Dialog *d, int result) {
    // Only marks the dialog; the loop in terminal_dialog_run sees it after the handler returns and
    // closes.
    self(d)->ended = true;
    self(d)->result = result;
}

void op_message(Dialog *owner, const char *caption, const char *text, MessageIcon icon) {
    // Without an owner the box goes through dialog_message_box; with one it is shown in the
    // session already open, and the owner is redrawn because the box's window covered it.
    if (!owner) {
        dialog_message_box(caption, text, icon);
        return;
    }
    terminal_show_message(caption, text, icon);
    draw(self(owner));
}

bool op_choose_file(Dialog *owner, bool save, const FileFilter *filters, int filter_count,
                    int flags, char *path, std::size_t path_size) {
    bool chosen = terminal_choose_file(save, filters, filter_count, flags, path, path_size);
    if (owner) draw(self(owner));
    return chosen;
}

// Positional initialisation, so the order must follow DialogOps's members.
constexpr DialogOps kTerminalOps = {op_set_text, op_get_text, op_set_checked, op_is_checked,
                                    op_end,      op_message,  op_choose_file};

}  // namespace

int terminal_dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context) {
    // Without a usable terminal, the caption and TERM go to stderr and the dialog counts as
    // cancelled.
    if (!terminal_session_begin()) {
        std::fprintf(
            stderr, "Cannot show the dialog \"%s\": the terminal cannot be used (TERM=%s)\n",
            tmpl->caption ? tmpl->caption : "", std::getenv("TERM") ? std::getenv("TERM") : "");
        return kDialogCancel;
    }
    // The backend points at this stack object, so it is valid only until this function returns.
    TerminalDialog t{{&kTerminalOps, nullptr}, tmpl, handler, context, {}, -1, false, 0, nullptr};
    t.dialog.backend = &t;
    for (int i = 0; i < tmpl->control_count; ++i)
        t.controls.push_back(
            {&tmpl->controls[i], tmpl->controls[i].text ? tmpl->controls[i].text : ""});
    // Edit boxes start with the insertion point after their text.
    for (TerminalControl &c : t.controls) c.cursor = c.text.size();
    move_focus(&t, 1);
    lay_out(&t);
    // The handler sees kDialogOpening before the first draw, so the text and check marks it sets
    // through the ops show in the first frame; if it ends the dialog here, the loop never runs.
    handler(&t.dialog, kDialogOpening, context);
    while (!t.ended && t.window) {
        // Once a quit is requested, nothing more is drawn or read, and ERR stands in for the key.
        if (!dialog_quit_requested()) draw(&t);
        int key = dialog_quit_requested() ? ERR : wgetch(t.window);
        if (key == KEY_RESIZE) {
            lay_out(&t);
        } else if (key == ERR) {
            // The terminal went away or the program is asked to quit (the
            // signal breaks into the read): nobody will answer any more.
            send_command(&t, kDialogCancel);
            // If the handler does not end the dialog on cancel, the loop stops anyway and the
            // result is kDialogCancel.
            if (!t.ended) break;
        } else {
            handle_key(&t, key);
        }
    }
    if (t.window) delwin(t.window);
    werase(stdscr);
    wrefresh(stdscr);
    terminal_session_end();
    // A result exists only when op_end was called.
    return t.ended ? t.result : kDialogCancel;
}

void terminal_message_box(const char *caption, const char *text, MessageIcon icon) {
    if (!terminal_session_begin()) {
        // Without a terminal the message goes to stderr as "caption: text".
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return;
    }
    terminal_show_message(caption, text, icon);
    // Wipes the box's picture before the session hands the terminal back.
    werase(stdscr);
    wrefresh(stdscr);
    terminal_session_end();
}

std::vector<std::string> wrap_text(const std::string &text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Width is at least 1, so each cut removes something and the loop ends.
    width = std::max(1, width);
    // The `<=` makes empty text give one empty line and a trailing newline a trailing empty line.
    while (start <= text.size()) {
        std::size_t newline = text.find('\n', start);
        std::string line =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        while (static_cast<int>(line.size()) > width) {
            // Cuts at the last space at or before index `width`, so a space exactly at `width`
            // still yields a full-width line. Example: "Disengage on Reset" at width 10 finds the
            // space at 9, giving "Disengage", then "on Reset".
            std::size_t cut = line.rfind(' ', static_cast<std::size_t>(width));
            // With no space to break at, or only one at the start, the line is cut hard at `width`
            // and nothing is dropped.
            if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(width);
            lines.push_back(line.substr(0, cut));
            // The space at the cut is dropped; a hard cut keeps every character.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return lines;
}

void terminal_show_message(const char *caption, const char *text, MessageIcon icon) {
    const char *mark = icon == MessageIcon::Error ? "(X) " : "/!\\ ";
    std::string body = text ? text : "";
    std::string title = std::string(" ") + (caption ? caption : "") + " ";
    // Lines wrap 10 columns short of the screen, but never narrower than 10.
    int max_text = std::max(10, COLS - 10);
    std::vector<std::string> lines = wrap_text(body, max_text);
    int longest = static_cast<int>(title.size());
    for (const std::string &l : lines) longest = std::max(longest, static_cast<int>(l.size()) + 4);
    // Widest of the title and each line plus 4 for the mark, then 4 more for frame and margins,
    // capped at the screen. Example: title " Error " (7) and one 30-character line give longest 34
    // and width 38.
    int width = std::min(COLS, longest + 4);
    // Five rows beyond the text: top frame, a blank row, a blank row and the OK row below the
    // text, and the bottom frame.
    int height = std::min(LINES, static_cast<int>(lines.size()) + 5);
    WINDOW *w =
        newwin(height, width, std::max(0, (LINES - height) / 2), std::max(0, (COLS - width) / 2));
    if (!w) return;
    keypad(w, TRUE);
    for (;;) {
        werase(w);
        box(w, 0, 0);
        mvwaddnstr(w, 0, 2, title.c_str(), std::max(0, width - 4));
        mvwaddnstr(w, 2, 2, mark, width - 4);
        // Text rows stop at height - 4, keeping a blank row above OK.
        for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) + 2 < height - 3; ++i)
            mvwaddnstr(w, 2 + static_cast<int>(i), 6, lines[i].c_str(), std::max(0, width - 8));
        const char *ok = "< OK >";
        mvwaddstr(w, height - 2, std::max(1, (width - 6) / 2), ok);
        mvwchgat(w, height - 2, std::max(1, (width - 6) / 2), 6, A_REVERSE, 0, nullptr);
        curs_set(0);
        wrefresh(w);
        // ERR, from a quit request or a terminal gone away, dismisses the box.
        int key = dialog_quit_requested() ? ERR : wgetch(w);
        if (key == 27) {
            // Swallow the key of an Alt combination; Escape alone dismisses too.
            wtimeout(w, 0);
            // A second read with zero timeout swallows the key of an Alt combination.
            wgetch(w);
            break;
        }
        // Any other key redraws the box and waits again.
        if (terminal_key_is_enter(key) || key == ' ' || key == 'o' || key == 'O' || key == ERR)
            break;
    }
    delwin(w);
    // Marks all of stdscr changed so the next refresh repaints what the box covered.
    touchwin(stdscr);
}
