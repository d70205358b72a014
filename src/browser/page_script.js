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
// { op: 'tick', ticks: [{ id, row }], press }  ticks each box whose row (the nearest TR around
//                 it) reads exactly `row` in the form above, and unticks every other box; then,
//                 when a box is ticked and no other stayed ticked, clicks the element with the
//                 id `press`. Answers each box's state, the boxes that stayed ticked though not
//                 asked for, and whether it pressed.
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

    function isCheckbox(element) {
        return element instanceof HTMLInputElement && element.type === 'checkbox';
    }

    // The nearest table row around an element, or null.
    function rowOf(element) {
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (node instanceof HTMLTableRowElement)
                return node;
        }
        return null;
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

        var all = Array.prototype.filter.call(doc.getElementsByTagName('input'), isCheckbox);
        // A click, not a change of the property: the page's own handlers follow the boxes as
        // they follow the user's clicks. A ticked box is never clicked again, which would
        // untick it.
        all.forEach(function (other) {
            if (other.checked && !ours.has(other))
                other.click();
        });
        ours.forEach(function (own) {
            if (!own.checked)
                own.click();
        });

        for (var s = 0; s < states.length; ++s) {
            if (states[s] === 'pending')
                states[s] = boxes[s].checked ? 'ticked' : 'not-ticked';
        }
        var stray = [];
        all.forEach(function (other) {
            if (other.checked && !ours.has(other))
                stray.push(other.id || other.name || '');
        });
        // Pressed only when it deletes exactly what was judged spam.
        var pressed = false;
        if (press && states.indexOf('ticked') >= 0 && stray.length === 0) {
            var button = doc.getElementById(String(press));
            if (button) {
                button.click();
                pressed = true;
            }
        }
        return { states: states, stray: stray, pressed: pressed };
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
