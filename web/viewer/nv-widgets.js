// The widgets of a form, the main form's and the dialogs' alike, made and shown from the form model
// the control hands out as JSON (src/hosts/web/form_json.h): one element per widget, chosen by its
// kind and carrying its component name (data-nv), and shown again from the model after each change.
// Where a widget plays a part of its own (the toolbar, the play button, ...), the model says so in
// its role, which also becomes the element's class; the form that places the widgets decides only
// where each goes.

export function colorOf(value) {
    return `rgb(${value & 255}, ${(value >> 8) & 255}, ${(value >> 16) & 255})`;
}

// The form is shown again after every paint: a name is handed to the page only when it changed.
export function nameElement(element, name) {
    if (element.getAttribute("aria-label") !== name) element.setAttribute("aria-label", name);
}

function create(tag, className) {
    const element = document.createElement(tag);
    if (className) element.className = className;
    return element;
}

// The element of a widget. on: what the reader does with it, by the widget's name (click(name),
// select(name, index), value(name, number), text(name, text), hover(inside)); looks: the class of
// the widgets of a kind that have no role; scope: what sets apart the radio buttons of this form
// from those of another element's.
export function makeWidget(w, { on, looks = {}, scope = "" }) {
    const name = w.name;
    let element;
    switch (w.kind) {
        case "speedbutton":
        case "bitbutton":
            element = create("button");
            element.type = "button";
            element.addEventListener("click", () => on.click(name));
            break;
        case "label":
        case "statictext":
            element = create("span");
            // A text with the hand cursor is a link.
            if (w.cursor === "pointer") {
                element.className = "link";
                element.setAttribute("role", "link");
                element.tabIndex = 0;
                element.addEventListener("click", () => on.click(name));
                element.addEventListener("keydown", (event) => {
                    if (event.key === "Enter") on.click(name);
                });
                element.addEventListener("mouseenter", () => on.hover?.(true));
                element.addEventListener("mouseleave", () => on.hover?.(false));
            }
            break;
        case "combobox":
            element = create("select");
            element.addEventListener("change", () => on.select(name, element.selectedIndex));
            break;
        case "radiogroup":
            element = create("fieldset");
            element.setAttribute("role", "radiogroup");
            element.append(create("legend"));
            element.radioName = `${name}-${scope}`;
            element.choose = (index) => on.select(name, index);
            break;
        case "spinedit":
            element = create("input");
            element.type = "number";
            element.step = "1";
            element.addEventListener("input", () => {
                const value = Number.parseInt(element.value, 10);
                if (Number.isInteger(value)) on.value(name, value);
            });
            break;
        case "edit":
            element = create("input");
            element.type = "text";
            element.addEventListener("input", () => on.text(name, element.value));
            break;
        case "memo":
            element = create("div");
            element.setAttribute("role", "note");
            break;
        case "progressbar":
            element = create("progress");
            break;
        case "paintbox":
            element = create("canvas");
            break;
        default:
            element = create("div");
    }
    const look = w.role || looks[w.kind];
    if (look) element.classList.add(look);
    element.dataset.nv = name;
    return element;
}

// The form is shown again after every paint: an element is touched only where its model changed,
// so that a page turn does not make the browser lay out and restyle the whole form.
function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
}

function setStyle(element, property, value) {
    if (element.style[property] !== value) element.style[property] = value;
}

// Shows the model of a widget on its element; busy: the form takes no input now.
export function showWidget(element, w, busy = false) {
    if (element.hidden !== !w.visible) element.hidden = !w.visible;
    setStyle(element, "color", w.color ? colorOf(w.color) : "");
    if (w.background >= 0) setStyle(element, "background", colorOf(w.background));
    if ("pressed" in w) element.setAttribute("aria-pressed", w.pressed ? "true" : "false");
    if (w.label) nameElement(element, w.label);
    const disabled = !w.enabled || busy;
    switch (w.kind) {
        case "speedbutton":
        case "bitbutton":
            setText(element, w.caption);
            element.disabled = disabled;
            break;
        case "label":
        case "statictext":
            setText(element, w.caption);
            break;
        case "memo":
            setText(element, w.items.join("\n"));
            break;
        case "combobox":
            if (element.options.length !== w.items.length) {
                element.replaceChildren(...w.items.map((item) => new Option(item)));
            }
            element.selectedIndex = w.itemIndex;
            element.disabled = disabled;
            break;
        case "radiogroup":
            showRadioGroup(element, w);
            element.disabled = disabled;
            break;
        case "spinedit":
            element.min = String(w.minValue);
            element.max = String(w.maxValue);
            if (element.value !== String(w.value)) element.value = String(w.value);
            element.disabled = disabled;
            break;
        case "edit":
            if (element.value !== w.caption) element.value = w.caption;
            element.placeholder = w.hint;
            element.title = w.hint;
            element.disabled = disabled;
            break;
        case "progressbar":
            element.max = Math.max(1, w.maxValue);
            element.value = w.value;
            break;
    }
}

function showRadioGroup(group, w) {
    setText(group.querySelector("legend"), w.caption);
    if (group.querySelectorAll("input").length !== w.items.length) {
        group.querySelectorAll("label").forEach((label) => label.remove());
        w.items.forEach((item, index) => {
            const label = create("label");
            const input = create("input");
            input.type = "radio";
            input.name = group.radioName;
            input.value = String(index);
            input.addEventListener("change", () => {
                if (input.checked) group.choose(index);
            });
            label.append(input, " " + item);
            group.append(label);
        });
    }
    group.querySelectorAll("input").forEach((input, index) => {
        input.checked = index === w.itemIndex;
    });
}

// The widget of the form that the key presses (as KeyboardEvent.key names it): of buttons sharing
// a key, the one not down.
export function keyedWidget(form, key) {
    const keyed = form.widgets.filter((w) => w.keys?.includes(key));
    return keyed.find((w) => !w.pressed) ?? keyed[0];
}
