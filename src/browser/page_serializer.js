// Reads the live top-level document for the program. It runs in a script world of the
// program's own, so the page's scripts cannot replace the built-ins it uses.
//
// Called with "url" it answers whether an HTML document is loaded and its address; called
// with "text" it also writes the inner markup of the root element in the form the mail-page
// scanners read: tag names in upper case, attribute names as the document has them, a value
// made of letters, digits, "-", "_" and "." unquoted and any other value in double quotes,
// void elements without an end tag, text escaped (& < > and the no-break space), the contents
// of SCRIPT and STYLE as they are, comments kept, and one CR LF at the end.
(function (want) {
    'use strict';

    var doc = document;
    var type = String(doc.contentType);
    var isHtml = type === 'text/html' || type === 'application/xhtml+xml';
    if (!isHtml)
        return { html: false, url: '', text: '' };
    if (want !== 'text')
        return { html: true, url: String(doc.URL), text: '' };

    var VOID = new Set(['AREA', 'BASE', 'BR', 'COL', 'EMBED', 'HR', 'IMG', 'INPUT', 'LINK',
                        'META', 'PARAM', 'SOURCE', 'TRACK', 'WBR']);
    var RAW_TEXT = new Set(['SCRIPT', 'STYLE']);
    var TEXT_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '\u00A0': '&nbsp;' };
    var VALUE_ESCAPES = { '&': '&amp;', '"': '&quot;' };
    var SIMPLE_VALUE = /^[A-Za-z0-9._-]+$/;

    // Only the ASCII letters change: a tag name keeps every other character as it is.
    function upperAscii(name) {
        return name.replace(/[a-z]+/g, function (run) { return run.toUpperCase(); });
    }

    function escapeText(text) {
        return text.replace(/[&<>\u00A0]/g, function (ch) { return TEXT_ESCAPES[ch]; });
    }

    function attributeText(attr) {
        var value = attr.value;
        if (SIMPLE_VALUE.test(value))
            return ' ' + attr.name + '=' + value;
        return ' ' + attr.name + '="' +
            value.replace(/[&"]/g, function (ch) { return VALUE_ESCAPES[ch]; }) + '"';
    }

    // A template keeps its markup in a fragment of its own, not among its children.
    function childrenOf(node) {
        if (node.localName === 'template' && node.content)
            return node.content.childNodes;
        return node.childNodes;
    }

    var out = [];
    // Depth-first without recursion, so a deeply nested page cannot exhaust the call stack:
    // an entry is either a node still to write or an end tag that waits for its children.
    var pending = [];
    function pushChildren(node) {
        var children = childrenOf(node);
        for (var i = children.length - 1; i >= 0; --i)
            pending.push(children[i]);
    }

    if (doc.documentElement)
        pushChildren(doc.documentElement);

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
                pushChildren(item);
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

    return { html: true, url: String(doc.URL), text: out.join('') + '\r\n' };
})
