/*
 * Builds a small browser world in JavaScript for a bare engine context and hands the native side a
 * set of entry points. Page calls such as console output, timers, dialogs, navigation, script
 * loading and message posting all go out through one `call` helper, which sends the payload as
 * JSON text through `native` and parses the JSON it gets back. Shared state (address, size, ready
 * state, title, user agent) lives in one object that `setState` updates. The document is a plain
 * tree of `Element` objects. Attaching a node under `document` runs its script elements and loads
 * its frames.
 */
#include "platform/web/ScriptOnlyShim.h"

namespace platform {

// The shim is one function expression, called with the native bridge `native(command, jsonText)`, which
// answers JSON text. Every value crossing the bridge is JSON, so nothing from a page is ever turned into
// script text on the way.
const char* scriptOnlyShimSource()
{
    // Native calls come back through the returned object. For example, `fireTimer` looks up the id
    // that `schedule` stored, removes one-shot timers before calling back, and ignores ids already
    // cleared. `setReadyState('interactive')` fires DOMContentLoaded and then readystatechange.
    // `setReadyState('complete')` fires readystatechange and then the window's load event. A
    // script element with `src` is parked in `pendingScripts` until `scriptLoaded` fires load or
    // error on it. Location setters send type 5, and `reload` sends type 3, which the view reads
    // as a reload. Listener and handler exceptions go to `reportError`, so one failing listener
    // does not stop the rest.
    return R"SHIM((function (native) {
'use strict';
const global = globalThis;
const call = (command, payload) => JSON.parse(native(command, JSON.stringify(payload === undefined ? null : payload)));
const state = { href: 'about:blank', width: 0, height: 0, readyState: 'loading', title: '', userAgent: '' };

const reportError = (error) => {
    call('error', String(error) + (error && error.stack ? '\n' + error.stack : ''));
};

function makeEventTarget(target) {
    const listeners = new Map();
    target.addEventListener = function (type, listener) {
        if (typeof listener !== 'function' && !(listener && typeof listener.handleEvent === 'function'))
            return;
        let list = listeners.get(String(type));
        if (!list)
            listeners.set(String(type), list = []);
        if (!list.includes(listener))
            list.push(listener);
    };
    target.removeEventListener = function (type, listener) {
        const list = listeners.get(String(type));
        const index = list ? list.indexOf(listener) : -1;
        if (index >= 0)
            list.splice(index, 1);
    };
    target.dispatchEvent = function (event) {
        if (!event.target)
            event.target = target;
        event.currentTarget = target;
        for (const listener of (listeners.get(event.type) || []).slice()) {
            try {
                if (typeof listener === 'function')
                    listener.call(target, event);
                else
                    listener.handleEvent(event);
            } catch (error) {
                reportError(error);
            }
        }
        const handler = target['on' + event.type];
        if (typeof handler === 'function') {
            try {
                handler.call(target, event);
            } catch (error) {
                reportError(error);
            }
        }
        return !event.defaultPrevented;
    };
    return target;
}

function Event(type, init) {
    this.type = String(type);
    this.bubbles = !!(init && init.bubbles);
    this.cancelable = !!(init && init.cancelable);
    this.target = null;
    this.currentTarget = null;
    this.defaultPrevented = false;
}
Event.prototype.preventDefault = function () { this.defaultPrevented = true; };
Event.prototype.stopPropagation = function () { };
Event.prototype.stopImmediatePropagation = function () { };
function CustomEvent(type, init) {
    Event.call(this, type, init);
    this.detail = init && 'detail' in init ? init.detail : null;
}
CustomEvent.prototype = Object.create(Event.prototype);
global.Event = Event;
global.CustomEvent = CustomEvent;

makeEventTarget(global);
global.window = global;
global.self = global;
global.top = global;
global.parent = global;
global.frames = global;

const format = (values) => Array.prototype.map.call(values, (value) => {
    if (typeof value === 'string')
        return value;
    try {
        const text = JSON.stringify(value);
        return text === undefined ? String(value) : text;
    } catch (error) {
        return String(value);
    }
}).join(' ');
global.console = {};
for (const level of ['log', 'info', 'warn', 'error', 'debug'])
    global.console[level] = function () { call('log', { level, text: format(arguments) }); };

let nextTimer = 1;
const timers = new Map();
const schedule = (callback, delay, values, repeats) => {
    if (typeof callback !== 'function')
        return 0;
    const id = nextTimer++;
    timers.set(id, { callback, values, repeats });
    const milliseconds = Number(delay);
    call('setTimer', { id, delay: isFinite(milliseconds) && milliseconds > 0 ? milliseconds : 0, repeats });
    return id;
};
global.setTimeout = (callback, delay, ...values) => schedule(callback, delay, values, false);
global.setInterval = (callback, delay, ...values) => schedule(callback, delay, values, true);
global.clearTimeout = global.clearInterval = (id) => {
    if (timers.delete(Number(id)))
        call('clearTimer', Number(id));
};

global.alert = (message) => { call('dialog', { kind: 'alert', message: message === undefined ? '' : String(message) }); };
global.confirm = (message) => call('dialog', { kind: 'confirm', message: message === undefined ? '' : String(message) }) === true;
global.prompt = (message, defaultText) => call('dialog', {
    kind: 'prompt',
    message: message === undefined ? '' : String(message),
    defaultText: defaultText === undefined ? '' : String(defaultText),
});

const messageHandlers = {};
global.webkit = { messageHandlers };

const navigate = (url, type, mainFrame) => call('navigate', { url: String(url), type, mainFrame });
const parts = () => {
    const match = /^([a-zA-Z][a-zA-Z0-9+.-]*:)(?:\/\/([^\/?#:]*)(?::(\d+))?)?([^?#]*)(\?[^#]*)?(#.*)?$/.exec(state.href) || [];
    return { protocol: match[1] || '', hostname: match[2] || '', port: match[3] || '', pathname: match[4] || '', search: match[5] || '', hash: match[6] || '' };
};
const location = {
    assign: (url) => { navigate(url, 5, true); },
    replace: (url) => { navigate(url, 5, true); },
    reload: () => { navigate(state.href, 3, true); },
    toString: () => state.href,
};
Object.defineProperty(location, 'href', { get: () => state.href, set: (url) => { navigate(url, 5, true); }, enumerable: true });
for (const name of ['protocol', 'hostname', 'port', 'pathname', 'search', 'hash'])
    Object.defineProperty(location, name, { get: () => parts()[name], enumerable: true });
Object.defineProperty(location, 'host', { get: () => { const p = parts(); return p.port ? p.hostname + ':' + p.port : p.hostname; }, enumerable: true });
Object.defineProperty(location, 'origin', { get: () => { const p = parts(); return p.hostname ? p.protocol + '//' + location.host : 'null'; }, enumerable: true });
Object.defineProperty(global, 'location', { get: () => location, set: (url) => { navigate(url, 5, true); } });

global.navigator = { get userAgent() { return state.userAgent; }, language: 'en-US', languages: ['en-US'], onLine: true, platform: 'Linux' };
Object.defineProperty(global, 'innerWidth', { get: () => state.width });
Object.defineProperty(global, 'innerHeight', { get: () => state.height });
global.screen = {};
Object.defineProperty(global.screen, 'width', { get: () => state.width });
Object.defineProperty(global.screen, 'height', { get: () => state.height });
global.devicePixelRatio = 1;

let document;
let nextScript = 1;
const pendingScripts = new Map();
const isConnected = (node) => {
    for (let current = node; current; current = current.parentNode) {
        if (current === document)
            return true;
    }
    return false;
};
const connect = (node) => {
    if (node.tagName === 'IFRAME' && node.src)
        loadFrame(node);
    if (node.tagName === 'SCRIPT')
        runScriptElement(node);
    for (const child of node.childNodes)
        connect(child);
};
const loadFrame = (frame) => {
    if (navigate(frame.src, 5, false))
        global.setTimeout(() => frame.dispatchEvent(new Event('load')), 0);
};
const runScriptElement = (script) => {
    if (script.started)
        return;
    script.started = true;
    if (script.src) {
        const id = nextScript++;
        pendingScripts.set(id, script);
        call('loadScript', { id, url: script.src });
        return;
    }
    call('runScript', script.text);
};

function Element(tagName) {
    makeEventTarget(this);
    this.tagName = String(tagName).toUpperCase();
    this.nodeName = this.tagName;
    this.nodeType = 1;
    this.attributes = {};
    this.childNodes = [];
    this.parentNode = null;
    this.style = {};
    this.textValue = '';
    this.dataset = {};
}
Element.prototype.setAttribute = function (name, value) {
    name = String(name).toLowerCase();
    if (name === 'src')
        this.src = value;
    else
        this.attributes[name] = String(value);
};
Element.prototype.getAttribute = function (name) {
    name = String(name).toLowerCase();
    if (name === 'src')
        return this.src === undefined ? null : this.src;
    return name in this.attributes ? this.attributes[name] : null;
};
Element.prototype.hasAttribute = function (name) { return this.getAttribute(name) !== null; };
Element.prototype.removeAttribute = function (name) { delete this.attributes[String(name).toLowerCase()]; };
Element.prototype.appendChild = function (child) {
    if (child.parentNode)
        child.parentNode.removeChild(child);
    this.childNodes.push(child);
    child.parentNode = this;
    if (isConnected(this))
        connect(child);
    return child;
};
Element.prototype.insertBefore = function (child, reference) {
    if (!reference)
        return this.appendChild(child);
    if (child.parentNode)
        child.parentNode.removeChild(child);
    const index = this.childNodes.indexOf(reference);
    this.childNodes.splice(index < 0 ? this.childNodes.length : index, 0, child);
    child.parentNode = this;
    if (isConnected(this))
        connect(child);
    return child;
};
Element.prototype.removeChild = function (child) {
    const index = this.childNodes.indexOf(child);
    if (index >= 0)
        this.childNodes.splice(index, 1);
    child.parentNode = null;
    return child;
};
Element.prototype.remove = function () {
    if (this.parentNode)
        this.parentNode.removeChild(this);
};
Object.defineProperty(Element.prototype, 'children', { get() { return this.childNodes; } });
Object.defineProperty(Element.prototype, 'firstChild', { get() { return this.childNodes[0] || null; } });
Object.defineProperty(Element.prototype, 'id', {
    get() { return this.attributes.id || ''; },
    set(value) { this.attributes.id = String(value); },
});
Object.defineProperty(Element.prototype, 'src', {
    get() { return this.srcValue; },
    set(value) {
        this.srcValue = String(value);
        if (this.tagName === 'IFRAME' && isConnected(this))
            loadFrame(this);
    },
});
for (const name of ['textContent', 'innerText', 'text', 'innerHTML']) {
    Object.defineProperty(Element.prototype, name, {
        get() { return this.textValue + this.childNodes.map((child) => child.textContent).join(''); },
        set(value) {
            this.childNodes = [];
            this.textValue = String(value);
        },
    });
}

const walk = (node, visit) => {
    if (visit(node))
        return node;
    for (const child of node.childNodes) {
        const found = walk(child, visit);
        if (found)
            return found;
    }
    return null;
};
const collect = (root, accept) => {
    const found = [];
    walk(root, (node) => {
        if (node !== root && accept(node))
            found.push(node);
        return false;
    });
    return found;
};

document = makeEventTarget(new Element('#document'));
document.nodeType = 9;
document.documentElement = document.appendChild(new Element('html'));
document.head = document.documentElement.appendChild(new Element('head'));
document.body = document.documentElement.appendChild(new Element('body'));
document.createElement = (tagName) => new Element(tagName);
document.createTextNode = (text) => { const node = new Element('#text'); node.nodeType = 3; node.textValue = String(text); return node; };
document.getElementById = (id) => walk(document, (node) => node !== document && node.attributes.id === String(id));
document.getElementsByTagName = (tagName) => {
    const wanted = String(tagName).toUpperCase();
    return collect(document, (node) => wanted === '*' || node.tagName === wanted);
};
document.querySelector = (selector) => {
    selector = String(selector);
    if (selector.startsWith('#'))
        return document.getElementById(selector.slice(1));
    return document.getElementsByTagName(selector)[0] || null;
};
document.querySelectorAll = (selector) => {
    selector = String(selector);
    if (selector.startsWith('#')) {
        const found = document.getElementById(selector.slice(1));
        return found ? [found] : [];
    }
    return document.getElementsByTagName(selector);
};
Object.defineProperty(document, 'readyState', { get: () => state.readyState });
Object.defineProperty(document, 'title', { get: () => state.title, set: (title) => { state.title = String(title); } });
Object.defineProperty(document, 'URL', { get: () => state.href });
Object.defineProperty(document, 'location', { get: () => location, set: (url) => { navigate(url, 5, true); } });
document.cookie = '';
document.referrer = '';
global.document = document;

return {
    setState(values) { Object.assign(state, values); },
    setBodyText(text) { document.body.textValue = String(text); },
    setReadyState(readyState) {
        state.readyState = readyState;
        if (readyState === 'interactive')
            document.dispatchEvent(new Event('DOMContentLoaded'));
        document.dispatchEvent(new Event('readystatechange'));
        if (readyState === 'complete')
            global.dispatchEvent(new Event('load'));
    },
    fireTimer(id) {
        const timer = timers.get(id);
        if (!timer)
            return;
        if (!timer.repeats)
            timers.delete(id);
        try {
            timer.callback.apply(global, timer.values);
        } catch (error) {
            reportError(error);
        }
    },
    addMessageHandler(name) {
        messageHandlers[name] = {
            postMessage(body) {
                const text = JSON.stringify(body === undefined ? null : body);
                call('post', { name, body: text === undefined ? null : JSON.parse(text) });
            },
        };
    },
    removeMessageHandler(name) { delete messageHandlers[name]; },
    scriptLoaded(id, loaded) {
        const script = pendingScripts.get(id);
        pendingScripts.delete(id);
        if (script)
            script.dispatchEvent(new Event(loaded ? 'load' : 'error'));
    },
};
}))SHIM";
}

} // namespace platform
