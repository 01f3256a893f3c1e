// Loads the web-analytics tag on the public web client only. The desktop host (app: scheme),
// local development and any other host name never load it. Both settings come from meta tags
// that the build writes into index.html.
(function () {
  'use strict';

  function setting(name) {
    var meta = document.querySelector('meta[name="corvexa:' + name + '"]');
    var value = meta ? meta.getAttribute('content') : '';
    // An unset build variable leaves its %NAME% placeholder in the page.
    return value && value.charAt(0) !== '%' ? value.trim() : '';
  }

  var publicHost = setting('public-web-host');
  var tagId = setting('analytics-id');
  var servedOverWeb = location.protocol === 'https:' || location.protocol === 'http:';
  if (!publicHost || !tagId || !servedOverWeb || location.hostname !== publicHost) {
    return;
  }

  window.dataLayer = window.dataLayer || [];
  window.gtag = function () {
    window.dataLayer.push(arguments);
  };
  window.gtag('js', new Date());
  window.gtag('config', tagId);

  var tag = document.createElement('script');
  tag.async = true;
  tag.src = 'https://www.googletagmanager.com/gtag/js?id=' + encodeURIComponent(tagId);
  document.head.appendChild(tag);
})();
