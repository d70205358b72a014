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
//
// The ops below act on a site's inbox as a layout describes it: `layout` holds the layout's
// selectors ({ inbox, signedOut, list, rows, identity, title, sender, senderAddress,
// senderAddressAttribute, gesture, selectTarget, selected, deleteControl, busy, deleteConfirmed,
// deleteRefused }), and a row's
// texts are its elements' whole text escaped as above (& < > and the no-break space), the title
// lower-cased for A-Z only.
//
// { op: 'layouts', layouts }  the page as the first layout whose inbox it is (or, failing that,
//                 whose sign-in page it is) sees it: the state ('inbox', 'signed-out' or
//                 'unrecognised'), the layout's index, whether the list is busy (the busy
//                 selector matches a shown element) and the texts of the rows shown;
// { op: 'select', layout, rows: [{ identity, title, sender }] }  selects exactly the rows shown
//                 with those identities that still read those texts, by the layout's gesture
//                 on their targets, after undoing the gesture on every other row shown
//                 selected; when every row is selected and no other is, presses the layout's
//                 delete control unless it is missing or `disabled`-classed. Answers each
//                 row's state, the rows that stayed selected though not asked for, whether it
//                 pressed (or why not), the rows hidden or gone right after the press, and
//                 whether the selection must still be cleared (it was not pressed but a row
//                 may be selected): no target is gestured twice in one call, as two quick
//                 gestures on one row are a double click to many lists, which opens a message;
//                 when the layout names the notices of a delete's outcome, the notices in the
//                 page at the press and the rows it took are remembered for 'deleteOutcome';
// { op: 'confirmationShown', layout }  whether a confirmation notice of the layout is shown;
// { op: 'deleteOutcome', layout }  what the site told since the last press of 'select' in this
//                 document: 'refused' (a refusal notice that was not there at the press is
//                 shown), 'page-left' (no press in this document, or the page is no longer
//                 the inbox), 'rows-back' (a row the press took is shown again), 'confirmed' (a
//                 new confirmation notice is shown) or 'waiting';
// { op: 'clear', layout }  undoes the gesture on every row shown selected; answers how many;
// { op: 'clickSelector', selector }  clicks the first element the selector matches; false
//                 when there is none;
// { op: 'watch', layout }  from now on counts the changes of the layout's list (what it holds
//                 and its texts, not its attributes: selecting a row changes those), once per
//                 document; a list the page replaces is watched anew, and that counts too;
// { op: 'watchState', layout }  the document's address, the number of changes counted, the
//                 milliseconds since the last one (or since the watching began), whether the
//                 list is there and whether it is busy; null when the document is not watched.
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
    var TEXT_SPECIALS = /[&<>\u00A0]/g;
    // A tag then holds no "<" or ">" but its own: markup written into a value (a subject in a
    // title attribute) can never be read as tags of the page.
    var VALUE_ESCAPES = { '&': '&amp;', '"': '&quot;', '<': '&lt;', '>': '&gt;' };
    var VALUE_SPECIAL = /[&"<>]/;
    var VALUE_SPECIALS = /[&"<>]/g;
    var SIMPLE_VALUE = /^[A-Za-z0-9._-]+$/;
    // The most attributes an element may have to be searched for doubles of a name.
    var FEW_ATTRIBUTES = 12;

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

    function escapeTextCharacter(ch) {
        return TEXT_ESCAPES[ch];
    }

    function escapeValueCharacter(ch) {
        return VALUE_ESCAPES[ch];
    }

    function escapeText(text) {
        if (!TEXT_SPECIAL.test(text))
            return text;
        return text.replace(TEXT_SPECIALS, escapeTextCharacter);
    }

    // What the page text needs of an element's tag name, worked out once per name a document
    // uses rather than once per element.
    function TagForm(name) {
        var tag = upperAscii(name);
        this.open = '<' + tag;
        this.openWithoutAttributes = '<' + tag + '>';
        this.end = '</' + tag + '>';
        this.isVoid = VOID.has(tag);
        this.holdsRawText = RAW_TEXT.has(tag);
        // Only a template keeps its markup in a fragment of its own, not among its children;
        // the name tells which elements may be one.
        this.mayBeTemplate = tag === 'TEMPLATE' || tag.endsWith(':TEMPLATE');
    }

    // The tag forms of the names met in this call.
    var tagForms = new Map();

    function tagFormOf(name) {
        var form = tagForms.get(name);
        if (form === undefined) {
            form = new TagForm(name);
            tagForms.set(name, form);
        }
        return form;
    }

    // What comes before an attribute's value, unquoted and quoted, and whether the name has an
    // upper-case letter, worked out once per name.
    var attributePrefixes = new Map();

    function attributePrefixesOf(name) {
        var prefixes = attributePrefixes.get(name);
        if (prefixes === undefined) {
            prefixes = { unquoted: ' ' + name + '=', quoted: ' ' + name + '="', hasUpperCase: /[A-Z]/.test(name) };
            attributePrefixes.set(name, prefixes);
        }
        return prefixes;
    }

    // Whether each of an element's attributes, `names` (their qualified names in order), can
    // be asked for by its name: then the engine makes no object for each attribute, which
    // costs the first read of a page most of its time. Asked by name, an element answers the
    // value of its first attribute of that name, in lower case on an HTML element: the one
    // meant when the name has no upper-case letter and no other attribute of the element has
    // it too. An element of many attributes is not searched for doubles; its attributes are
    // read one by one.
    function askableByName(names) {
        if (names.length > FEW_ATTRIBUTES)
            return false;
        for (var i = 0; i < names.length; ++i) {
            if (attributePrefixesOf(names[i]).hasUpperCase)
                return false;
            for (var j = 0; j < i; ++j) {
                if (names[j] === names[i])
                    return false;
            }
        }
        return true;
    }

    // The first node of an element's markup: a template's is in its content.
    function firstInside(element, form) {
        if (form.mayBeTemplate && element.localName === 'template' && element.content)
            return element.content.firstChild;
        return element.firstChild;
    }

    // Whether the text of `parent`'s children goes as it is; a template's content, a fragment,
    // is no element and its text is escaped.
    function holdsRawText(parent) {
        return parent !== null && parent.nodeType === Node.ELEMENT_NODE && tagFormOf(parent.tagName).holdsRawText;
    }

    // The markup of `first` and everything inside it, and, with `withSiblings`, of each node
    // after it among its siblings too, in order. The text is built by appending each piece to
    // one string as the nodes come, rather than by making short strings to join: the engine
    // links the pieces and copies them once, when the whole is read.
    function markupOf(first, withSiblings) {
        var out = '';
        // Depth-first without recursion, so a deeply nested page cannot exhaust the call
        // stack: the elements whose children are being written wait here, with their forms.
        var openElements = [];
        var openForms = [];
        // Whether the text nodes met now, the children of the innermost open element (or of
        // the first node's parent), go as they are.
        var rawAtTop = first !== null && holdsRawText(first.parentNode);
        var raw = rawAtTop;
        var node = first;
        for (;;) {
            if (node === null) {
                if (openElements.length === 0)
                    break;
                out += openForms.pop().end;
                node = openElements.pop();
                if (openElements.length === 0 && !withSiblings)
                    break;
                node = node.nextSibling;
                raw = openForms.length > 0 ? openForms[openForms.length - 1].holdsRawText : rawAtTop;
                continue;
            }
            // Only an element has a tag name: asked first, it spares the elements, most of
            // the nodes, a second question.
            var name = node.tagName;
            if (name !== undefined) {
                var form = tagFormOf(name);
                var names = node.getAttributeNames();
                var count = names.length;
                if (count === 0) {
                    out += form.openWithoutAttributes;
                } else {
                    out += form.open;
                    var attrs = askableByName(names) ? null : node.attributes;
                    for (var a = 0; a < count; ++a) {
                        var value = attrs === null ? node.getAttribute(names[a]) : attrs[a].value;
                        var prefixes = attributePrefixesOf(names[a]);
                        if (SIMPLE_VALUE.test(value)) {
                            out += prefixes.unquoted;
                            out += value;
                        } else {
                            out += prefixes.quoted;
                            out += VALUE_SPECIAL.test(value) ? value.replace(VALUE_SPECIALS, escapeValueCharacter) : value;
                            out += '"';
                        }
                    }
                    out += '>';
                }
                if (!form.isVoid) {
                    var inside = firstInside(node, form);
                    if (inside !== null) {
                        openElements.push(node);
                        openForms.push(form);
                        raw = form.holdsRawText && inside.parentNode === node;
                        node = inside;
                        continue;
                    }
                    out += form.end;
                }
            } else {
                var type = node.nodeType;
                if (type === Node.TEXT_NODE || type === Node.CDATA_SECTION_NODE)
                    out += raw ? node.data : escapeText(node.data);
                else if (type === Node.COMMENT_NODE)
                    out += '<!--' + node.data + '-->';
                // Processing instructions and the like carry nothing the program reads.
            }
            if (openElements.length === 0 && !withSiblings)
                break;
            node = node.nextSibling;
        }
        return out;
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
                if (!row || markupOf(row, false) !== String(ticks[t].row))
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

    // The first element `selector` matches in `root` (the document, or a row for the
    // selectors in the row), or null; a selector the engine cannot read matches nothing.
    function firstMatch(root, selector) {
        if (!selector)
            return null;
        try {
            return root.querySelector(String(selector));
        } catch (error) {
            return null;
        }
    }

    function allMatches(root, selector) {
        if (!selector)
            return [];
        try {
            return Array.from(root.querySelectorAll(String(selector)));
        } catch (error) {
            return [];
        }
    }

    function matches(element, selector) {
        if (!selector)
            return false;
        try {
            return element.matches(String(selector));
        } catch (error) {
            return false;
        }
    }

    // Every selector of a page's description matches an element; an empty one describes no
    // page.
    function pageIs(selectors) {
        if (!Array.isArray(selectors) || selectors.length === 0)
            return false;
        return selectors.every(function (selector) { return firstMatch(doc, selector) !== null; });
    }

    function hidden(element) {
        if (element.style && element.style.display === 'none')
            return true;
        var style = doc.defaultView ? doc.defaultView.getComputedStyle(element) : null;
        return style !== null && style.display === 'none';
    }

    // Shown: neither the element nor anything around it up to `until` (the list, or the whole
    // document when null) is display: none, by the page's style sheets or its own attribute.
    function shown(element, until) {
        for (var at = element; at && at.nodeType === Node.ELEMENT_NODE; at = at.parentElement) {
            if (hidden(at))
                return false;
            if (at === until)
                break;
        }
        return true;
    }

    function lowerAscii(text) {
        return text.replace(/[A-Z]+/g, function (run) { return run.toLowerCase(); });
    }

    function textIn(row, selector) {
        var element = firstMatch(row, selector);
        return element ? escapeText(element.textContent) : '';
    }

    // The identity a row gives under the layout's attribute; empty when it gives none.
    function identityOf(row, layout) {
        return String(row.getAttribute(String(layout.identity)) || '');
    }

    // A row as the program judges it.
    function rowTexts(row, layout) {
        var address = '';
        if (layout.senderAddress && layout.senderAddressAttribute) {
            var holder = firstMatch(row, layout.senderAddress);
            if (holder)
                address = String(holder.getAttribute(String(layout.senderAddressAttribute)) || '');
        }
        return {
            identity: identityOf(row, layout),
            title: lowerAscii(textIn(row, layout.title)),
            sender: textIn(row, layout.sender),
            senderAddress: address,
        };
    }

    function shownRows(layout) {
        var list = firstMatch(doc, layout.list);
        return allMatches(doc, layout.rows).filter(function (row) { return shown(row, list); });
    }

    function listBusy(layout) {
        return allMatches(doc, layout.busy).some(function (element) { return shown(element, null); });
    }

    function readLayouts(layouts) {
        var found = -1;
        var state = 'unrecognised';
        for (var i = 0; i < layouts.length && found < 0; ++i) {
            if (pageIs(layouts[i].inbox)) {
                found = i;
                state = 'inbox';
            }
        }
        for (var j = 0; j < layouts.length && found < 0; ++j) {
            if (pageIs(layouts[j].signedOut)) {
                found = j;
                state = 'signed-out';
            }
        }
        var answer = { html: true, url: String(doc.URL), state: state, layout: Math.max(found, 0), busy: false,
                       rows: [] };
        if (state === 'inbox') {
            var layout = layouts[found];
            answer.busy = listBusy(layout);
            answer.rows = shownRows(layout).map(function (row) { return rowTexts(row, layout); });
        }
        return answer;
    }

    // The gesture that selects a row, and undoes that: a click, or the mouse pressed and let
    // go with the Control key held (no click follows, which would open the message).
    function gesture(target, layout) {
        if (layout.gesture !== 'control-click') {
            target.click();
            return;
        }
        var view = doc.defaultView;
        ['mousedown', 'mouseup'].forEach(function (type) {
            target.dispatchEvent(new MouseEvent(type, {
                bubbles: true, cancelable: true, composed: true, view: view, button: 0,
                buttons: type === 'mousedown' ? 1 : 0, ctrlKey: true,
            }));
        });
    }

    function isSelected(row, layout) {
        return matches(row, layout.selected);
    }

    // The shown rows with `identity`, which names a row only when it is not empty.
    function rowsNamed(rows, identity, layout) {
        if (identity === '')
            return [];
        return rows.filter(function (row) { return identityOf(row, layout) === identity; });
    }

    function sameTexts(row, wanted, layout) {
        var now = rowTexts(row, layout);
        return now.title === String(wanted.title) && now.sender === String(wanted.sender);
    }

    // Undoes the gesture on every shown selected row but those in `keep`, each target once.
    function unselectOthers(layout, keep, gestured) {
        var count = 0;
        shownRows(layout).forEach(function (row) {
            if (keep.has(row) || !isSelected(row, layout))
                return;
            var target = firstMatch(row, layout.selectTarget);
            if (!target || gestured.has(target))
                return;
            gestured.add(target);
            gesture(target, layout);
            ++count;
        });
        return count;
    }

    function selectRows(layout, wanted) {
        var rows = shownRows(layout);
        var states = [];
        var chosen = [];
        var keep = new Set();
        // Every row is looked at before any is gestured: a gesture may change the page.
        wanted.forEach(function (want) {
            var named = rowsNamed(rows, String(want.identity), layout);
            var state = 'pending';
            if (named.length !== 1)
                state = 'missing';
            else if (!sameTexts(named[0], want, layout))
                state = 'changed';
            states.push(state);
            chosen.push(state === 'pending' ? named[0] : null);
            if (state === 'pending')
                keep.add(named[0]);
        });

        var gestured = new Set();
        unselectOthers(layout, keep, gestured);
        // A row selected already is left as it is: the gesture would unselect it.
        keep.forEach(function (row) {
            if (isSelected(row, layout))
                return;
            var target = firstMatch(row, layout.selectTarget);
            if (target && !gestured.has(target)) {
                gestured.add(target);
                gesture(target, layout);
            }
        });

        // The page is read again as the gestures left it: its handlers may have redrawn rows.
        rows = shownRows(layout);
        var selectedNow = new Set();
        for (var s = 0; s < states.length; ++s) {
            if (states[s] !== 'pending')
                continue;
            var named = rowsNamed(rows, String(wanted[s].identity), layout);
            if (named.length !== 1)
                states[s] = 'missing';
            else if (!sameTexts(named[0], wanted[s], layout))
                states[s] = 'changed';
            else if (!isSelected(named[0], layout))
                states[s] = 'not-selected';
            else {
                states[s] = 'selected';
                selectedNow.add(named[0]);
            }
        }
        // A row asked for that is selected but no longer reads as judged is told by its state.
        var asked = new Set();
        wanted.forEach(function (want) {
            if (String(want.identity) !== '')
                asked.add(String(want.identity));
        });
        var stray = [];
        rows.forEach(function (row) {
            if (isSelected(row, layout) && !selectedNow.has(row) &&
                !asked.has(identityOf(row, layout))) {
                var texts = rowTexts(row, layout);
                stray.push(texts.identity !== '' ? texts.identity : texts.title);
            }
        });

        var answer = { states: states, stray: stray, pressed: false, notPressedBecause: '', removed: [],
                       mustClear: gestured.size > 0 };
        var allSelected = states.length > 0 && states.every(function (state) { return state === 'selected'; });
        if (!allSelected || stray.length > 0)
            return answer;
        var control = firstMatch(doc, layout.deleteControl);
        if (!control) {
            answer.notPressedBecause = 'the page has no delete control';
            return answer;
        }
        if (control.classList.contains('disabled')) {
            answer.notPressedBecause = 'the delete control is disabled';
            return answer;
        }
        // The notices there before the press tell nothing of it. They are kept in the
        // program's own world, where the page cannot reach them.
        var notices = tellsDeleteOutcome(layout)
            ? new Set(allMatches(doc, layout.deleteConfirmed).concat(allMatches(doc, layout.deleteRefused)))
            : null;
        control.click();
        answer.pressed = true;
        answer.mustClear = false;
        // Right after the press, before the page hears from its server: a row it hid or took
        // out is one the press took.
        var left = shownRows(layout);
        selectedNow.forEach(function (row) {
            if (left.indexOf(row) < 0)
                answer.removed.push(identityOf(row, layout));
        });
        globalThis.quellixDeleteWatch = notices ? { notices: notices, removed: answer.removed.slice() } : null;
        return answer;
    }

    function tellsDeleteOutcome(layout) {
        return Boolean(layout.deleteConfirmed) && Boolean(layout.deleteRefused);
    }

    function confirmationShown(layout) {
        return allMatches(doc, layout.deleteConfirmed).some(function (element) { return shown(element, null); });
    }

    function deleteOutcome(layout) {
        var watch = globalThis.quellixDeleteWatch;
        if (!watch || !isHtml)
            return 'page-left';
        var fresh = function (element) { return !watch.notices.has(element) && shown(element, null); };
        if (allMatches(doc, layout.deleteRefused).some(fresh))
            return 'refused';
        if (!pageIs(layout.inbox) || pageIs(layout.signedOut))
            return 'page-left';
        // A list the page rebuilt shows a row again by its identity, in an element of its own.
        var shownNow = new Set(shownRows(layout).map(function (row) {
            return identityOf(row, layout);
        }));
        if (watch.removed.some(function (identity) { return shownNow.has(identity); }))
            return 'rows-back';
        if (allMatches(doc, layout.deleteConfirmed).some(fresh))
            return 'confirmed';
        return 'waiting';
    }

    // The watching of a document's list lives in the program's own world, where the page
    // cannot reach it.
    function watchList(layout) {
        var watch = globalThis.quellixListWatch;
        if (!watch) {
            watch = { changes: 0, last: Date.now(), list: null, observer: null };
            watch.observer = new MutationObserver(function () {
                ++watch.changes;
                watch.last = Date.now();
            });
            globalThis.quellixListWatch = watch;
        }
        var list = firstMatch(doc, layout.list);
        if (list !== watch.list) {
            watch.observer.disconnect();
            if (watch.list !== null) {
                ++watch.changes;
                watch.last = Date.now();
            }
            watch.list = list;
            if (list)
                watch.observer.observe(list, { childList: true, subtree: true, characterData: true });
        }
        return watch;
    }

    function watchState(layout) {
        if (!globalThis.quellixListWatch)
            return null;
        var watch = watchList(layout);
        return { url: String(doc.URL), changes: watch.changes, quietMs: Date.now() - watch.last, busy: listBusy(layout),
                 list: watch.list !== null };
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
            text: (doc.documentElement ? markupOf(firstInside(doc.documentElement, tagFormOf(doc.documentElement.tagName)), true) : '') + '\r\n',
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
    case 'layouts':
        if (!isHtml)
            return { html: false, url: '', state: 'unrecognised', layout: 0, busy: false, rows: [] };
        return readLayouts(Array.isArray(request.layouts) ? request.layouts : []);
    case 'select':
        return selectRows(request.layout, Array.isArray(request.rows) ? request.rows : []);
    case 'clear':
        return unselectOthers(request.layout, new Set(), new Set());
    case 'confirmationShown':
        return isHtml && confirmationShown(request.layout);
    case 'deleteOutcome':
        return deleteOutcome(request.layout);
    case 'clickSelector': {
        var first = firstMatch(doc, request.selector);
        if (!first)
            return false;
        first.click();
        return true;
    }
    case 'watch':
        watchList(request.layout);
        return watchState(request.layout);
    case 'watchState':
        return watchState(request.layout);
    }
    return null;
})
