// The SDK's MRAID 2.0 implementation, one source for the three kinds it ships (banner, expanded
// banner, interstitial): this file is a function of the kind's configuration
// ({placementType: "inline" | "interstitial", initialState: "default" | "expanded"}), which the SDK
// calls when it puts the script into an ad's page.
//
// The creative calls `mraid`; the SDK hears it through dmsg messages (the "dvaDMSGHandler" script
// message handler where the engine has one, else a navigation of a hidden frame) and answers through
// the page function ZEVA_ReceiveMessage(name, parameters): "onReadyEventReceived", "onStateChanged",
// "onScreenInfoChanged", "onDeviceFeaturesReceived", "onAdVisibilityChanged", "onSizeChanged",
// "onDefaultPositionReceived" and "onError". Every value from the creative or the SDK is type-checked;
// nothing is ever evaluated as script.
(function (config) {
    'use strict';
    if (window.mraid && window.mraid.__dvaImplementation)
        return;

    var VERSION = '2.0';
    var EVENTS = ['ready', 'error', 'stateChange', 'viewableChange', 'sizeChange'];
    var STATES = ['loading', 'default', 'expanded', 'resized', 'hidden'];
    var CLOSE_POSITIONS = ['top-left', 'top-center', 'top-right', 'center', 'bottom-left', 'bottom-center', 'bottom-right'];
    var FEATURES = ['sms', 'tel', 'calendar', 'storePicture', 'inlineVideo'];
    // No text the creative hands over is longer; a longer one is refused with an error.
    var MAXIMUM_TEXT_LENGTH = 8192;
    var MINIMUM_RESIZE_SIZE = 50;

    var placementType = config && config.placementType === 'interstitial' ? 'interstitial' : 'inline';
    var readyState = config && config.initialState === 'expanded' ? 'expanded' : 'default';
    var state = 'loading';
    var viewable = false;
    var listeners = {};
    var expandProperties = { width: -1, height: -1, useCustomClose: false, isModal: true };
    var resizeProperties = null;
    var orientationProperties = { allowOrientationChange: true, forceOrientation: 'none' };
    var screenSize = { width: 0, height: 0 };
    var maxSize = { width: 0, height: 0 };
    var currentPosition = { x: 0, y: 0, width: 0, height: 0 };
    var defaultPosition = { x: 0, y: 0, width: 0, height: 0 };
    var features = { sms: false, tel: false, calendar: false, storePicture: false, inlineVideo: false };
    var messageFrame = null;

    function isFiniteNumber(value) { return typeof value === 'number' && isFinite(value); }
    function isText(value) { return typeof value === 'string' && value.length <= MAXIMUM_TEXT_LENGTH; }
    function number(value) {
        var parsed = typeof value === 'number' ? value : (typeof value === 'string' && value !== '' ? Number(value) : NaN);
        return isFinite(parsed) ? parsed : null;
    }
    function flag(value) { return value === true || value === 1 || value === '1' || value === 'true'; }
    function copy(object) {
        var result = {};
        for (var key in object) {
            if (Object.prototype.hasOwnProperty.call(object, key))
                result[key] = object[key];
        }
        return result;
    }

    function send(name, parameters) {
        var query = [];
        for (var key in parameters || {}) {
            if (Object.prototype.hasOwnProperty.call(parameters, key))
                query.push(encodeURIComponent(key) + '=' + encodeURIComponent(String(parameters[key])));
        }
        var url = 'dmsg://mraid/' + name + (query.length ? '?' + query.join('&') : '');
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers.dvaDMSGHandler) {
            handlers.dvaDMSGHandler.postMessage(url);
            return;
        }
        // Without a message handler the SDK hears the navigation of a hidden frame, which it refuses.
        if (!messageFrame) {
            messageFrame = document.createElement('iframe');
            messageFrame.style.display = 'none';
            (document.body || document.documentElement).appendChild(messageFrame);
        }
        messageFrame.src = url;
    }

    function fire(event, values) {
        var registered = (listeners[event] || []).slice();
        for (var index = 0; index < registered.length; index++) {
            try {
                registered[index].apply(window, values);
            } catch (error) {
                // One creative listener's failure does not keep the others from hearing the event.
            }
        }
    }
    function fail(message, action) { fire('error', [message, action]); }
    function setState(newState) {
        if (STATES.indexOf(newState) < 0 || newState === state)
            return;
        state = newState;
        fire('stateChange', [state]);
    }
    function isReady() { return state !== 'loading'; }

    function receive(name, parameters) {
        var values = parameters && typeof parameters === 'object' ? parameters : {};
        switch (name) {
        case 'onReadyEventReceived':
            if (state !== 'loading')
                return;
            // Creatives start on either: some draw on the change to "default", most on "ready".
            setState(readyState);
            fire('ready', []);
            return;
        case 'onStateChanged':
            if (typeof values.state === 'string')
                setState(values.state);
            return;
        case 'onScreenInfoChanged': {
            var width = number(values.width), height = number(values.height);
            var maxWidth = number(values.maxSizeWidth), maxHeight = number(values.maxSizeHeight);
            if (width !== null && height !== null && width >= 0 && height >= 0)
                screenSize = { width: width, height: height };
            if (maxWidth !== null && maxHeight !== null && maxWidth >= 0 && maxHeight >= 0)
                maxSize = { width: maxWidth, height: maxHeight };
            return;
        }
        case 'onDeviceFeaturesReceived':
            for (var index = 0; index < FEATURES.length; index++) {
                if (FEATURES[index] in values)
                    features[FEATURES[index]] = flag(values[FEATURES[index]]);
            }
            return;
        case 'onAdVisibilityChanged': {
            var visible = flag(values.visible);
            if (visible === viewable)
                return;
            viewable = visible;
            fire('viewableChange', [viewable]);
            return;
        }
        case 'onSizeChanged':
        case 'onDefaultPositionReceived': {
            var rectangle = { x: number(values.x), y: number(values.y), width: number(values.width), height: number(values.height) };
            // A resize reports only the new size: the ad keeps its place.
            if (name === 'onSizeChanged' && !('x' in values) && !('y' in values)) {
                rectangle.x = currentPosition.x;
                rectangle.y = currentPosition.y;
            }
            if (rectangle.x === null || rectangle.y === null || rectangle.width === null || rectangle.height === null ||
                rectangle.width < 0 || rectangle.height < 0)
                return;
            if (name === 'onDefaultPositionReceived') {
                defaultPosition = rectangle;
                return;
            }
            var sizeChanged = rectangle.width !== currentPosition.width || rectangle.height !== currentPosition.height;
            currentPosition = rectangle;
            if (sizeChanged)
                fire('sizeChange', [rectangle.width, rectangle.height]);
            return;
        }
        case 'onError':
            fail(isText(values.message) ? values.message : 'Unknown error.', isText(values.action) ? values.action : '');
            return;
        }
    }

    // The SDK calls the page's ZEVA_ReceiveMessage; a page that sets its own still gets every call
    // after the MRAID state has taken it.
    var pageReceiver = typeof window.ZEVA_ReceiveMessage === 'function' ? window.ZEVA_ReceiveMessage : null;
    function receiveMessage(name, parameters) {
        receive(name, parameters);
        if (pageReceiver)
            return pageReceiver.apply(window, arguments);
    }
    Object.defineProperty(window, 'ZEVA_ReceiveMessage', {
        configurable: true,
        get: function () { return receiveMessage; },
        set: function (receiver) { pageReceiver = typeof receiver === 'function' ? receiver : null; },
    });

    function requireReady(action) {
        if (isReady())
            return true;
        fail('MRAID is not ready yet.', action);
        return false;
    }

    var mraid = {
        getVersion: function () { return VERSION; },
        getState: function () { return state; },
        getPlacementType: function () { return placementType; },
        isViewable: function () { return viewable; },
        supports: function (feature) { return features[feature] === true; },
        getScreenSize: function () { return copy(screenSize); },
        getMaxSize: function () { return copy(maxSize); },
        getCurrentPosition: function () { return copy(currentPosition); },
        getDefaultPosition: function () { return copy(defaultPosition); },

        addEventListener: function (event, listener) {
            if (EVENTS.indexOf(event) < 0 || typeof listener !== 'function') {
                fail('Invalid event or listener.', 'addEventListener');
                return;
            }
            listeners[event] = listeners[event] || [];
            if (listeners[event].indexOf(listener) < 0)
                listeners[event].push(listener);
        },
        removeEventListener: function (event, listener) {
            if (EVENTS.indexOf(event) < 0) {
                fail('Invalid event.', 'removeEventListener');
                return;
            }
            if (listener === undefined) {
                delete listeners[event];
                return;
            }
            var index = (listeners[event] || []).indexOf(listener);
            if (index >= 0)
                listeners[event].splice(index, 1);
        },

        open: function (url) {
            if (!requireReady('open'))
                return;
            if (!isText(url) || url === '') {
                fail('Invalid URL.', 'open');
                return;
            }
            send('open', { a: /^https?:/i.test(url) ? 'browser' : 'app', u: url });
        },
        close: function () {
            if (!requireReady('close') || state === 'hidden')
                return;
            send('close', {});
            // An expanded or resized ad goes back to its default place; otherwise the ad is done.
            if (state === 'expanded' || state === 'resized')
                setState(placementType === 'inline' && readyState === 'default' ? 'default' : 'hidden');
            else
                setState('hidden');
        },
        useCustomClose: function (useCustomClose) {
            if (typeof useCustomClose !== 'boolean') {
                fail('useCustomClose takes a boolean.', 'useCustomClose');
                return;
            }
            expandProperties.useCustomClose = useCustomClose;
            send('customClose', { custom_close: useCustomClose ? '1' : '0' });
        },
        getExpandProperties: function () { return copy(expandProperties); },
        setExpandProperties: function (properties) {
            if (!properties || typeof properties !== 'object') {
                fail('Invalid expand properties.', 'setExpandProperties');
                return;
            }
            var width = 'width' in properties ? properties.width : expandProperties.width;
            var height = 'height' in properties ? properties.height : expandProperties.height;
            var custom = 'useCustomClose' in properties ? properties.useCustomClose : expandProperties.useCustomClose;
            if (!isFiniteNumber(width) || !isFiniteNumber(height) || typeof custom !== 'boolean') {
                fail('Invalid expand properties.', 'setExpandProperties');
                return;
            }
            expandProperties = { width: width, height: height, useCustomClose: custom, isModal: true };
        },
        expand: function (url) {
            if (!requireReady('expand'))
                return;
            if (placementType !== 'inline' || (state !== 'default' && state !== 'resized')) {
                fail('An ad can only expand from its default or resized state.', 'expand');
                return;
            }
            var customClose = expandProperties.useCustomClose ? '1' : '0';
            if (url === undefined || url === null) {
                send('open', { a: 'expand', custom_close: customClose });
                return;
            }
            if (!isText(url) || url === '') {
                fail('Invalid URL.', 'expand');
                return;
            }
            send('open', { a: 'webapp', u: url, custom_close: customClose });
        },
        getResizeProperties: function () { return resizeProperties ? copy(resizeProperties) : null; },
        setResizeProperties: function (properties) {
            var invalid = !properties || typeof properties !== 'object' || !isFiniteNumber(properties.width) ||
                !isFiniteNumber(properties.height) || !isFiniteNumber(properties.offsetX) ||
                !isFiniteNumber(properties.offsetY) || properties.width < MINIMUM_RESIZE_SIZE ||
                properties.height < MINIMUM_RESIZE_SIZE;
            var position = properties && 'customClosePosition' in properties ? properties.customClosePosition : 'top-right';
            var offscreen = properties && 'allowOffscreen' in properties ? properties.allowOffscreen : true;
            if (invalid || CLOSE_POSITIONS.indexOf(position) < 0 || typeof offscreen !== 'boolean') {
                fail('Invalid resize properties.', 'setResizeProperties');
                return;
            }
            resizeProperties = {
                width: properties.width, height: properties.height, offsetX: properties.offsetX,
                offsetY: properties.offsetY, customClosePosition: position, allowOffscreen: offscreen,
            };
        },
        resize: function () {
            if (!requireReady('resize'))
                return;
            if (placementType !== 'inline' || (state !== 'default' && state !== 'resized')) {
                fail('Only an inline ad in its default or resized state can resize.', 'resize');
                return;
            }
            if (!resizeProperties) {
                fail('Resize properties must be set before resizing.', 'resize');
                return;
            }
            send('mraid', {
                a: 'resize', width: resizeProperties.width, height: resizeProperties.height,
                offsetX: resizeProperties.offsetX, offsetY: resizeProperties.offsetY,
                customClosePosition: resizeProperties.customClosePosition,
                allowOffscreen: resizeProperties.allowOffscreen ? 'true' : 'false',
            });
        },
        getOrientationProperties: function () { return copy(orientationProperties); },
        setOrientationProperties: function (properties) {
            if (!properties || typeof properties !== 'object') {
                fail('Invalid orientation properties.', 'setOrientationProperties');
                return;
            }
            var allow = 'allowOrientationChange' in properties ? properties.allowOrientationChange : orientationProperties.allowOrientationChange;
            var force = 'forceOrientation' in properties ? properties.forceOrientation : orientationProperties.forceOrientation;
            if (typeof allow !== 'boolean' || ['portrait', 'landscape', 'none'].indexOf(force) < 0) {
                fail('Invalid orientation properties.', 'setOrientationProperties');
                return;
            }
            orientationProperties = { allowOrientationChange: allow, forceOrientation: force };
            send('mraid', { a: 'setOrientationProperties', allowOrientationChange: allow ? 'true' : 'false', forceOrientation: force });
        },
        storePicture: function (url) {
            if (!requireReady('storePicture'))
                return;
            if (!isText(url) || url === '') {
                fail('Invalid URL.', 'storePicture');
                return;
            }
            send('mraid', { a: 'storePicture', u: url });
        },
        createCalendarEvent: function (parameters) {
            if (!requireReady('createCalendarEvent'))
                return;
            if (!parameters || typeof parameters !== 'object') {
                fail('Invalid calendar event.', 'createCalendarEvent');
                return;
            }
            var event = { a: 'createCalendarEvent' };
            ['id', 'description', 'location', 'summary', 'start', 'end', 'status', 'transparency', 'reminder'].forEach(function (key) {
                if (isText(parameters[key]))
                    event[key] = parameters[key];
            });
            send('mraid', event);
        },
        playVideo: function (url) {
            if (!requireReady('playVideo'))
                return;
            if (!isText(url) || url === '') {
                fail('Invalid URL.', 'playVideo');
                return;
            }
            send('open', { a: 'video', u: url });
        },
    };
    Object.defineProperty(mraid, '__dvaImplementation', { value: true });
    Object.freeze(mraid);
    // The page keeps this implementation, whatever a foreign mraid.js or the creative assigns later.
    Object.defineProperty(window, 'mraid', { value: mraid, writable: false, configurable: false, enumerable: true });

    // The SDK answers with "ready", which must find the creative listening: it is asked for once the
    // document is parsed, after the page's own scripts have run (and added their listeners).
    function announceLoaded() { send('mraidLoaded', {}); }
    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', announceLoaded);
    else
        announceLoaded();
})
