/*
 * Builds and runs the installer's small GTK window around an Installation. RunSetupWindow keeps
 * one SetupWindow on its stack and turns the main loop until the window is destroyed; the signal
 * handlers and timeouts reach that object by address. A press of the install button hands
 * RunInstallation a driver whose callbacks write the status line, schedule the next step on the
 * main loop and end in Finish. Nothing here starts a thread, so the state needs no locks, but a
 * callback that blocks also stops the drawing.
 */
#include "setup_window.h"

#include "installer/installer_texts.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#ifndef NV_HOME_ADDRESS
// The build may define this beforehand. Both the link's text and the argument for the opener are
// taken from it, so the two cannot drift apart.
#define NV_HOME_ADDRESS "https://velmorasoft.example/"
#endif

namespace nv::setup {

namespace {

namespace texts = installer::texts;

// The window's colours and faces. The panel is a pale green, the status line a grey with a lowered
// inner edge; "굴림" stands first and the Korean faces of the machine after it.
constexpr char const* WindowCss = R"css(
.nv-panel { background-color: #e8fbc8; border: 2px outset #e8fbc8; padding: 8px 12px;
  font-family: "Gulim", "굴림", "NanumGothic", "UnDotum", sans-serif; font-size: 12px; color: black; }
.nv-title { color: navy; font-weight: bold; }
.nv-link { font-family: "Times New Roman", "Liberation Serif", serif; font-size: 15px; font-weight: bold;
  font-style: italic; color: black; }
.nv-link.nv-hover { color: blue; }
.nv-status { background-color: #d8d8cd; border: 1px inset #d8d8cd; padding: 6px 8px; color: black; }
.nv-status.nv-red { color: red; }
.nv-panel button { font-size: 12px; min-width: 80px; }
)css";

// Callbacks keep the address of this object, so it must neither move nor die while the main loop
// can still run them. The widget pointers are borrowed: the window's widget tree owns the widgets,
// and they are valid only until the window is destroyed.
struct SetupWindow {
    installer::Installation* installation {};
    SetupWindowOptions options;
    GtkWidget* window {};
    GtkWidget* st_sy_title {};
    GtkWidget* StaticText1 {};
    GtkWidget* Panel1 {}; // the status line
    GtkWidget* BitBtn1 {}; // "설 치"
    GtkWidget* BitBtn2 {}; // "취 소", later "닫 기"
    // Zero means that no source is registered, and whoever removes the source tests for that
    // first.
    guint Timer1 {}; // the blinking of the status line while it installs
    // Guards against a second start and makes the close-request handler refuse to close the
    // window.
    bool installing { false };
    // Set by Finish alone and never cleared; it becomes exit status 1 when the window has closed.
    bool failed { false };
};

// A string_view need not end in a null character, so the text goes through a std::string. The
// label keeps its own copy, which lets the temporary die at the end of the statement.
void ShowStatus(SetupWindow& setup, std::string_view text)
{
    gtk_label_set_text(GTK_LABEL(setup.Panel1), std::string(text).c_str());
}

// The status text turns red when it is black, black otherwise.
gboolean Timer1Timer(gpointer data)
{
    auto& setup = *static_cast<SetupWindow*>(data);
    if (gtk_widget_has_css_class(setup.Panel1, "nv-red"))
        gtk_widget_remove_css_class(setup.Panel1, "nv-red");
    else
        gtk_widget_add_css_class(setup.Panel1, "nv-red");
    return G_SOURCE_CONTINUE;
}

// Runs a task once after ms milliseconds on the main loop, which keeps the window answering.
void After(std::chrono::milliseconds ms, std::function<void()> task)
{
    // The task must outlive this call, so it moves to the heap. The destroy notification of the
    // source deletes it, whether the source ran or was removed before its time.
    auto* owned = new std::function<void()>(std::move(task));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(ms.count()),
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Replays the window's current drawing into a render node, lets the window's own renderer turn
// that into a texture and saves it as PNG. The window must still be realized, as the renderer
// belongs to it.
void SaveScreenshot(SetupWindow& setup)
{
    GdkPaintable* paintable = gtk_widget_paintable_new(setup.window);
    int const width = gtk_widget_get_width(setup.window);
    int const height = gtk_widget_get_height(setup.window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    // A snapshot in which nothing was drawn gives no node, and then no picture is written.
    if (node) {
        GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(setup.window));
        graphene_rect_t const area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
        if (!gdk_texture_save_to_png(texture, setup.options.screenshot.c_str()))
            g_printerr("nvsetup: cannot write %s\n", setup.options.screenshot.c_str());
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
}

void ShowError(SetupWindow& setup, std::string const& message)
{
    // The message goes in through "%s", so a percent sign in a path or an error text is not taken
    // for a format.
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(setup.window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", message.c_str());
    // The dialog is the first argument of its own signal, so gtk_window_destroy can serve as the
    // handler directly and closes the dialog, not the installer.
    g_signal_connect(box, "response", G_CALLBACK(gtk_window_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(box));
}

// The end of an installation, also after an error: the blinking stops, "설 치" goes and the other
// button becomes "닫 기".
void Finish(SetupWindow& setup, std::string const& error)
{
    // The source goes before its id is forgotten. The zero afterwards keeps RunSetupWindow from
    // removing the same id a second time.
    if (setup.Timer1)
        g_source_remove(setup.Timer1);
    setup.Timer1 = 0;
    setup.installing = false;
    gtk_widget_set_visible(setup.BitBtn1, FALSE);
    // Only the label changes; the handler connected in BuildWindow still destroys the window.
    gtk_button_set_label(GTK_BUTTON(setup.BitBtn2), std::string(texts::Close).c_str());
    gtk_widget_set_sensitive(setup.BitBtn2, TRUE);
    if (!error.empty()) {
        setup.failed = true;
        g_printerr("nvsetup: %s\n", error.c_str());
        ShowError(setup, error);
    }
    if (!setup.options.screenshot.empty()) {
        // The delay gives the main loop time to draw the new label and the final status before the
        // picture is taken. Destroying the window then ends the loop in RunSetupWindow.
        After(std::chrono::milliseconds(500), [&setup] {
            SaveScreenshot(setup);
            gtk_window_destroy(GTK_WINDOW(setup.window));
        });
    }
}

// Both buttons off, the status line blinking, then the steps with their pauses.
void BitBtn1Click(SetupWindow& setup)
{
    if (setup.installing)
        return;
    setup.installing = true;
    gtk_widget_set_sensitive(setup.BitBtn1, FALSE);
    gtk_widget_set_sensitive(setup.BitBtn2, FALSE);
    // Each tick flips the colour once, so a full change from black to red and back takes 600 ms.
    setup.Timer1 = g_timeout_add(300, Timer1Timer, &setup);
    installer::InstallDriver driver;
    driver.show = [&setup](std::string_view text) { ShowStatus(setup, text); };
    // After returns before its task has run, so the work behind a pause continues from the main
    // loop, possibly after this function has returned. The callbacks therefore capture only setup,
    // which outlives the loop, and no locals.
    driver.wait = After;
    driver.finished = [&setup](std::string const& error) { Finish(setup, error); };
    installer::RunInstallation(*setup.installation, std::move(driver));
}

void StaticText1Click()
{
    // The address is handed to the desktop's opener as one argument, never through a shell.
    gchar* argv[] = { const_cast<gchar*>("xdg-open"), const_cast<gchar*>(NV_HOME_ADDRESS), nullptr };
    // A failed start is only printed; it touches neither the installation nor the exit status.
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
        g_printerr("nvsetup: %s\n", error->message);
        g_error_free(error);
    }
}

GtkWidget* BuildLink(SetupWindow& setup)
{
    // The label shows the address without its scheme and closing slash, so only the host is left
    // when there is no path.
    std::string shown = NV_HOME_ADDRESS;
    for (char const* scheme : { "https://", "http://" })
        if (shown.starts_with(scheme))
            shown.erase(0, std::string(scheme).size());
    if (shown.ends_with("/"))
        shown.pop_back();
    GtkWidget* link = gtk_label_new(shown.c_str());
    gtk_widget_add_css_class(link, "nv-link");
    gtk_widget_set_cursor_from_name(link, "pointer");
    gtk_widget_set_halign(link, GTK_ALIGN_END);
    gtk_widget_set_valign(link, GTK_ALIGN_START);
    GtkEventController* motion = gtk_event_controller_motion_new();
    // The swapped connection passes the label instead of the controller as first argument. The
    // plus sign turns the lambda into the plain function pointer that G_CALLBACK can cast.
    g_signal_connect_swapped(
        motion, "enter", G_CALLBACK(+[](GtkWidget* widget) { gtk_widget_add_css_class(widget, "nv-hover"); }), link);
    g_signal_connect_swapped(
        motion, "leave", G_CALLBACK(+[](GtkWidget* widget) { gtk_widget_remove_css_class(widget, "nv-hover"); }), link);
    // The widget takes ownership of the controller, so it is not released here; the same holds for
    // the click gesture below.
    gtk_widget_add_controller(link, motion);
    GtkGesture* click = gtk_gesture_click_new();
    g_signal_connect(click, "released",
        G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer) { StaticText1Click(); }), nullptr);
    gtk_widget_add_controller(link, GTK_EVENT_CONTROLLER(click));
    (void)setup;
    return link;
}

void BuildWindow(SetupWindow& setup)
{
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, WindowCss, -1);
    gtk_style_context_add_provider_for_display(
        gdk_display_get_default(), GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display holds its own reference to the provider, so the styles stay in force after this
    // one is dropped.
    g_object_unref(css);

    setup.window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(setup.window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(setup.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(setup.window), 459, 179);
    gtk_window_set_title(GTK_WINDOW(setup.window), std::string(texts::Title).c_str());

    GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_widget_add_css_class(panel, "nv-panel");
    // The request is a minimum for the panel; a long status text can still make the window larger.
    gtk_widget_set_size_request(panel, 459, 179);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    setup.st_sy_title = gtk_label_new(std::string(texts::TitleTemplate).c_str());
    gtk_widget_add_css_class(setup.st_sy_title, "nv-title");
    gtk_widget_set_hexpand(setup.st_sy_title, TRUE);
    gtk_widget_set_halign(setup.st_sy_title, GTK_ALIGN_START);
    setup.StaticText1 = BuildLink(setup);
    gtk_box_append(GTK_BOX(top), setup.st_sy_title);
    gtk_box_append(GTK_BOX(top), setup.StaticText1);

    setup.Panel1 = gtk_label_new(std::string(texts::StatusReady).c_str());
    gtk_widget_add_css_class(setup.Panel1, "nv-status");
    gtk_label_set_xalign(GTK_LABEL(setup.Panel1), 0.0f);
    gtk_widget_set_vexpand(setup.Panel1, TRUE);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
    setup.BitBtn1 = gtk_button_new_with_label(std::string(texts::Install).c_str());
    setup.BitBtn2 = gtk_button_new_with_label(std::string(texts::Cancel).c_str());
    gtk_box_append(GTK_BOX(buttons), setup.BitBtn1);
    gtk_box_append(GTK_BOX(buttons), setup.BitBtn2);
    g_signal_connect_swapped(
        setup.BitBtn1, "clicked", G_CALLBACK(+[](SetupWindow* self) { BitBtn1Click(*self); }), &setup);
    // gtk_window_destroy does not emit close-request, so the refusal below does not cover this
    // button. Switching the button off during an installation is what keeps it from closing the
    // window.
    g_signal_connect_swapped(setup.BitBtn2, "clicked", G_CALLBACK(gtk_window_destroy), setup.window);

    gtk_box_append(GTK_BOX(panel), top);
    gtk_box_append(GTK_BOX(panel), setup.Panel1);
    gtk_box_append(GTK_BOX(panel), buttons);
    gtk_window_set_child(GTK_WINDOW(setup.window), panel);

    // The window stays while it installs, as both its buttons are off then.
    g_signal_connect_swapped(setup.window, "close-request",
        G_CALLBACK(+[](SetupWindow* self) -> gboolean { return self->installing ? TRUE : FALSE; }), &setup);
    // FormShow: the title gets its version once the window shows.
    g_signal_connect_swapped(setup.window, "map", G_CALLBACK(+[](SetupWindow* self) {
        gtk_label_set_text(GTK_LABEL(self->st_sy_title), std::string(texts::Title).c_str());
    }),
        &setup);
}

} // namespace

int RunSetupWindow(installer::Installation& installation, SetupWindowOptions const& options)
{
    // Unlike gtk_init, this returns false without a display instead of ending the process, which
    // leaves room for the hint about --quiet.
    if (!gtk_init_check()) {
        g_printerr("nvsetup: no display; nvsetup --quiet installs without a window\n");
        return 1;
    }
    SetupWindow setup;
    setup.installation = &installation;
    setup.options = options;
    BuildWindow(setup);
    bool closed = false;
    g_signal_connect_swapped(setup.window, "destroy", G_CALLBACK(+[](bool* flag) { *flag = true; }), &closed);
    gtk_window_present(GTK_WINDOW(setup.window));
    if (!options.screenshot.empty())
        After(std::chrono::milliseconds(300), [&setup] { gtk_widget_activate(setup.BitBtn1); });
    // The TRUE lets each turn sleep until a source is ready, so an idle window costs no processor
    // time. The flag is read after every turn.
    while (!closed)
        g_main_context_iteration(nullptr, TRUE);
    // A blink source still registered here holds the address of the local setup, so it has to go
    // before this function returns.
    if (setup.Timer1)
        g_source_remove(setup.Timer1);
    return setup.failed ? 1 : 0;
}

} // namespace nv::setup
