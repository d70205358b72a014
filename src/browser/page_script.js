// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does inside the live top-level document. It runs in a script world of the
// program's own, so the page's scripts cannot replace the built-ins it uses. It is called with
// one request, whose texts arrive as data, never as code:
//
// { op: 'url' }   whether an HTML document is loaded, and its address;
// { op: 'text' }  the same, and the inner markup of the root element in the form the mail-page
//                 scanners read: tag names in upper case, attribute names as the document has
//                 them, a value made of letters, digits, "-", "_" and "." unquoted and any
//                 other value in double quotes with & " < > escaped, void elements without an
//                 end tag, text escaped (& < > and the no-break space), the contents of SCRIPT
//                 and STYLE as they are, comments kept, and one CR LF at the end;
// { op: 'click', id }  clicks the element with that id; false when there is none;
// { op: 'tick', ticks: [{ id, row }], press, messageIdPrefix }  ticks each box whose row (the
//                 nearest TR around it) reads exactly `row` in the form above, and unticks
//                 every other box the page holds, in its open shadow roots and in its frames
//                 of the same origin too; then, when a box is ticked and nothing else could go
//                 with the delete, clicks the element with the id `press`. Answers each box's
//                 state, the boxes that stayed ticked though not asked for, the fields of the
//                 delete's form that select messages not asked for, the frames and controls
//                 of that form that cannot be looked into, and whether it pressed. A field
//                 selects a message when it names its element id: `messageIdPrefix` (any
//                 case) and a number.
(function (request) {
    'use strict';

    var doc = document;
    var type = String(doc.contentType);
    var isHtml = type === 'text/html' || type === 'application/xhtml+xml';

    var VOID = new Set(['AREA', 'BASE', 'BR', 'COL', 'EMBED', 'HR', 'IMG', 'INPUT', 'LINK',
                        'META', 'PARAM', 'SOURCE', 'TRACK', 'WBR']);
    var RAW_TEXT = new Set(['SCRIPT', 'STYLE']);
    var TEXT_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '\u00A0': '&nbsp;' };
    var TEXT_SPECIAL = /[&<>\u00A0]/;
    // A tag then holds no "<" or ">" but its own: markup written into a value (a subject in a
    // title attribute) can never be read as tags of the page.
    var VALUE_ESCAPES = { '&': '&amp;', '"': '&quot;', '<': '&lt;', '>': '&gt;' };
    var VALUE_SPECIAL = /[&"<>]/;
    var SIMPLE_VALUE = /^[A-Za-z0-9._-]+$/;

    var XHTML = 'http://www.w3.org/1999/xhtml';
    // Elements that may hold a document of their own.
    var FRAME_OWNERS = new Set(['iframe', 'frame', 'object', 'embed']);
    // A message's element id as the check names its boxes: the message id prefix the request
    // brings, in any case, and the message's number.
    var MESSAGE_ID = request.op === 'tick' ? messageIdPattern(String(request.messageIdPrefix)) : null;
    // What stands between the items of a list a field may carry.
    var LIST_SEPARATORS = /[\s,;]+/;
    // Buttons submit nothing unless pressed.
    var BUTTON_TYPES = new Set(['button', 'submit', 'reset', 'image']);
    // The longest address of a frame named in the answer.
    var NAMED_ADDRESS = 100;

    // The prefix is matched as the text it is, whatever characters it holds.
    function messageIdPattern(prefix) {
        return new RegExp(prefix.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '(\\d+)', 'gi');
    }

    // Only the ASCII letters change: a tag name keeps every other character as it is.
    function upperAscii(name) {
        if (!/[a-z]/.test(name))
            return name; // an HTML element's name comes in upper case already
        return name.replace(/[a-z]+/g, function (run) { return run.toUpperCase(); });
    }

    function escapeText(text) {
        if (!TEXT_SPECIAL.test(text))
            return text;
        return text.replace(/[&<>\u00A0]/g, function (ch) { return TEXT_ESCAPES[ch]; });
    }

    function attributeText(attr) {
        var value = attr.value;
        if (SIMPLE_VALUE.test(value))
            return ' ' + attr.name + '=' + value;
        if (!VALUE_SPECIAL.test(value))
            return ' ' + attr.name + '="' + value + '"';
        return ' ' + attr.name + '="' +
            value.replace(/[&"<>]/g, function (ch) { return VALUE_ESCAPES[ch]; }) + '"';
    }

    // A template keeps its markup in a fragment of its own, not among its children.
    function childrenOf(node) {
        if (node.localName === 'template' && node.content)
            return node.content.childNodes;
        return node.childNodes;
    }

    // The markup of `nodes` and everything inside them, in order.
    function markupOf(nodes) {
        var out = [];
        // Depth-first without recursion, so a deeply nested page cannot exhaust the call
        // stack: an entry is either a node still to write or an end tag that waits for its
        // children.
        var pending = [];
        for (var n = nodes.length - 1; n >= 0; --n)
            pending.push(nodes[n]);

        while (pending.length > 0) {
            var item = pending.pop();
            if (typeof item === 'string') {
                out.push(item);
                continue;
            }
            switch (item.nodeType) {
            case Node.ELEMENT_NODE: {
                var tag = upperAscii(item.tagName);
                var open = '<' + tag;
                var attrs = item.attributes;
                for (var a = 0; a < attrs.length; ++a)
                    open += attributeText(attrs[a]);
                out.push(open + '>');
                if (!VOID.has(tag)) {
                    pending.push('</' + tag + '>');
                    var children = childrenOf(item);
                    for (var i = children.length - 1; i >= 0; --i)
                        pending.push(children[i]);
                }
                break;
            }
            case Node.TEXT_NODE:
            case Node.CDATA_SECTION_NODE: {
                var parent = item.parentNode;
                var raw = parent && parent.nodeType === Node.ELEMENT_NODE &&
                    RAW_TEXT.has(upperAscii(parent.tagName));
                out.push(raw ? item.data : escapeText(item.data));
                break;
            }
            case Node.COMMENT_NODE:
                out.push('<!--' + item.data + '-->');
                break;
            default:
                // Processing instructions and the like carry nothing the program reads.
                break;
            }
        }
        return out.join('');
    }

    // Tested by name rather than by class: the elements of a frame are no instances of the
    // top document's classes.
    function isHtmlElement(node, localName) {
        return node.nodeType === Node.ELEMENT_NODE && node.namespaceURI === XHTML && node.localName === localName;
    }

    function isCheckbox(element) {
        return isHtmlElement(element, 'input') && element.type === 'checkbox';
    }

    // The nearest table row around an element, or null.
    function rowOf(element) {
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (node instanceof HTMLTableRowElement)
                return node;
        }
        return null;
    }

    // What of the page a delete could take messages from, as far as it can be seen from here:
    // every checkbox of the document, of the open shadow roots in it and of the frames whose
    // document may be read (one of the page's origin), searched in turn, and the frames whose
    // document may not. A closed shadow root cannot be seen from here at all.
    function pageParts() {
        var boxes = [];
        var sealedFrames = [];
        var roots = [doc];
        for (var r = 0; r < roots.length; ++r) {
            var elements = roots[r].querySelectorAll('*');
            for (var e = 0; e < elements.length; ++e) {
                var element = elements[e];
                var name = element.localName;
                if (element.shadowRoot)
                    roots.push(element.shadowRoot);
                if (name === 'input') {
                    if (isCheckbox(element))
                        boxes.push(element);
                } else if (FRAME_OWNERS.has(name) && element.namespaceURI === XHTML) {
                    var inner = element.contentDocument;
                    if (inner)
                        roots.push(inner);
                    // An object that shows an image holds no document; an embed never tells.
                    else if (name === 'embed' || element.contentWindow)
                        sealedFrames.push(element);
                }
            }
        }
        return { boxes: boxes, sealedFrames: sealedFrames };
    }

    // The element that holds `node`, across the edges of shadow roots and frames; null at the
    // top document.
    function holderOf(node) {
        var parent = node.parentNode;
        if (!parent)
            return null;
        if (parent.nodeType === Node.DOCUMENT_NODE)
            return parent.defaultView ? parent.defaultView.frameElement : null;
        if (parent.nodeType === Node.DOCUMENT_FRAGMENT_NODE)
            return parent.host || null;
        return parent;
    }

    function standsInAny(node, forms) {
        for (var at = holderOf(node); at; at = holderOf(at)) {
            if (forms.has(at))
                return true;
        }
        return false;
    }

    // The numbers of the messages `text` names by their element ids.
    function messageNumbers(text) {
        var numbers = [];
        for (var found of String(text).matchAll(MESSAGE_ID))
            numbers.push(Number(found[1]));
        return numbers;
    }

    // The values a field would send, each list split into its items.
    function fieldItems(field) {
        var values = [];
        if (isHtmlElement(field, 'select')) {
            for (var o = 0; o < field.options.length; ++o) {
                if (field.options[o].selected)
                    values.push(field.options[o].value);
            }
        } else {
            values.push(field.value);
        }
        var items = [];
        values.forEach(function (value) {
            String(value).split(LIST_SEPARATORS).forEach(function (item) {
                if (item !== '')
                    items.push(item);
            });
        });
        return items;
    }

    // Whether a field selects a message the check did not tick: it names one by its element
    // id, or it goes under the name of the message boxes with a value no ticked box has.
    function selectsOthers(field, selection) {
        var name = String(field.getAttribute('name') || '');
        var items = fieldItems(field);
        var named = messageNumbers(name);
        items.forEach(function (item) { named = named.concat(messageNumbers(item)); });
        if (named.some(function (n) { return !selection.tickedNumbers.has(n); }))
            return true;
        return selection.boxNames.has(name) &&
            items.some(function (item) { return !selection.tickedValues.has(item); });
    }

    // The fields of the delete's forms (those of the button and of the boxes ticked, with the
    // fields tied to them from elsewhere by their form attribute) that would select other
    // messages than the ticked ones, and the controls of the page's own making among them,
    // whose value cannot be read. The pressed button sends its own value too.
    function formFields(forms, button, selection) {
        var stray = [];
        var unseen = [];
        var fields = [];
        forms.forEach(function (form) {
            for (var f = 0; f < form.elements.length; ++f)
                fields.push(form.elements[f]);
        });
        if (button && button.hasAttribute('name') && fields.indexOf(button) < 0)
            fields.push(button);
        fields.forEach(function (field) {
            if (field.localName.indexOf('-') >= 0) {
                unseen.push('<' + field.localName + '>');
                return;
            }
            if (field.namespaceURI !== XHTML || isCheckbox(field))
                return;
            var kind = field.localName;
            if (kind === 'input') {
                var type = field.type;
                if ((BUTTON_TYPES.has(type) && field !== button) || type === 'file' ||
                    (type === 'radio' && !field.checked))
                    return;
            } else if (kind === 'button') {
                if (field !== button)
                    return;
            } else if (kind !== 'select' && kind !== 'textarea') {
                return; // a fieldset, an object or an output sends nothing
            }
            if (selectsOthers(field, selection))
                stray.push(field.getAttribute('name') || field.id || '');
        });
        return { stray: stray, unseen: unseen };
    }

    function frameAddress(frame) {
        var address = String(frame.localName === 'object' ? frame.data : frame.src) || 'about:srcdoc';
        return address.length > NAMED_ADDRESS ? address.slice(0, NAMED_ADDRESS) + '\u2026' : address;
    }

    function tick(ticks, press) {
        var states = [];
        var boxes = [];
        var ours = new Set();
        // Every box is looked at before any is clicked: a click may change the page.
        for (var t = 0; t < ticks.length; ++t) {
            var box = doc.getElementById(String(ticks[t].id));
            var state = 'pending';
            if (!box) {
                state = 'missing';
            } else if (!isCheckbox(box)) {
                state = 'not-a-checkbox';
            } else {
                var row = rowOf(box);
                if (!row || markupOf([row]) !== String(ticks[t].row))
                    state = 'other-row';
            }
            states.push(state);
            boxes.push(state === 'pending' ? box : null);
            if (state === 'pending')
                ours.add(box);
        }

        // A click, not a change of the property: the page's own handlers follow the boxes as
        // they follow the user's clicks. A ticked box is never clicked again, which would
        // untick it.
        pageParts().boxes.forEach(function (other) {
            if (other.checked && !ours.has(other))
                other.click();
        });
        ours.forEach(function (own) {
            if (!own.checked)
                own.click();
        });

        var ticked = [];
        for (var s = 0; s < states.length; ++s) {
            if (states[s] === 'pending') {
                states[s] = boxes[s].checked ? 'ticked' : 'not-ticked';
                if (states[s] === 'ticked')
                    ticked.push(boxes[s]);
            }
        }

        // The page is looked at again as the clicks left it: its handlers may have added
        // boxes or changed fields meanwhile.
        var parts = pageParts();
        var stray = [];
        parts.boxes.forEach(function (other) {
            if (other.checked && !ours.has(other))
                stray.push(other.id || other.name || '');
        });

        var button = press ? doc.getElementById(String(press)) : null;
        var forms = new Set();
        if (button && button.form)
            forms.add(button.form);
        ticked.forEach(function (own) {
            if (own.form)
                forms.add(own.form);
        });
        // The message boxes: those with a message's element id, and those under the name of
        // a box the check asked for.
        var ourNames = new Set();
        ours.forEach(function (own) {
            if (own.name)
                ourNames.add(own.name);
        });
        var selection = { boxNames: new Set(), tickedValues: new Set(), tickedNumbers: new Set() };
        parts.boxes.forEach(function (any) {
            if (any.name && (ourNames.has(any.name) || messageNumbers(any.id).length > 0))
                selection.boxNames.add(any.name);
        });
        ticked.forEach(function (own) {
            selection.tickedValues.add(own.value);
            messageNumbers(own.id).forEach(function (n) { selection.tickedNumbers.add(n); });
        });
        var fields = formFields(forms, button, selection);
        var unseen = fields.unseen;
        parts.sealedFrames.forEach(function (frame) {
            if (standsInAny(frame, forms))
                unseen.push(frameAddress(frame));
        });

        // Pressed only when it deletes exactly what was judged spam.
        var pressed = false;
        if (button && ticked.length > 0 && stray.length === 0 && fields.stray.length === 0 &&
            unseen.length === 0) {
            button.click();
            pressed = true;
        }
        return { states: states, stray: stray, fields: fields.stray, unseen: unseen, pressed: pressed };
    }

    switch (request.op) {
    case 'url':
    case 'text':
        if (!isHtml)
            return { html: false, url: '', text: '' };
        if (request.op === 'url')
            return { html: true, url: String(doc.URL), text: '' };
        return {
            html: true,
            url: String(doc.URL),
            text: (doc.documentElement ? markupOf(childrenOf(doc.documentElement)) : '') + '\r\n',
        };
    case 'click': {
        var element = doc.getElementById(String(request.id));
        if (!element)
            return false;
        element.click();
        return true;
    }
    case 'tick':
        return tick(request.ticks, request.press);
    }
    return null;
})
