// The page's service worker: it keeps the whole bundle of one version (program, worklets, page, data,
// chapter lists) in one cache on the first visit, so that the show starts with no network, and answers
// every request of the page from that cache alone. assemble-site.sh writes the bundle's files and a
// digest of their contents below, so that any change of the bundle is a new worker.
//
// A new version installs into a cache of its own beside the old one (all its files or none: a failed
// download leaves the old version in place) and waits; it takes over when no page of the old version is
// open, or when a page of the old version asks it to before its show starts (the page then reloads).
// Taking over deletes the old version's cache whole: a page is never served from two versions.
'use strict';

const BUNDLE = '@BUNDLE_DIGEST@';
const FILES = [@BUNDLE_FILES@];
const CACHE_PREFIX = 'kestle2-';
const CACHE = CACHE_PREFIX + BUNDLE;

// Each file is checked with the server (a copy the page has just downloaded is taken when the server
// says it is still the same), so that no older file from the browser's HTTP cache slips in.
self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache =>
    cache.addAll(FILES.map(file => new Request(file, {cache: 'no-cache'})))));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys().then(names => Promise.all(
    names.filter(name => name.startsWith(CACHE_PREFIX) && name !== CACHE).map(name => caches.delete(name)))));
});

self.addEventListener('message', event => {
  if (event.data === 'take-over')
    self.skipWaiting();
});

// The page's own files from this version's cache, whatever the address's options (the folder's address
// is the page); anything else from the network.
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  const scope = new URL(self.registration.scope).pathname;
  const key = url.origin + (url.pathname === scope ? scope + 'index.html' : url.pathname);
  event.respondWith(caches.open(CACHE).then(cache => cache.match(key)).then(kept => kept || fetch(request)));
});
