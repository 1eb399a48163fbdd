// Reading a chosen file for the media store and storing it. Large or heavy
// pictures are redrawn in the page at no more than 1920 pixels on the longer
// side before they travel; GIFs (which may move) and PDFs go as they are.
// Pictures are drawn the way they were taken (the camera's orientation
// applied), and a picture too large to decode safely is refused instead of
// hanging the window.
var EdUpload = (function () {
  "use strict";
  var MAX_BYTES = 25000000;
  var LIGHT_BYTES = 1500000;
  var MAX_SIDE = 1920;
  var MAX_PIXELS = 100000000;
  var UNREADABLE = "לא הצלחנו לקרוא את הקובץ";
  var BAD_PICTURE = "התמונה לא תקינה";
  var LOGO_KINDS = "הלוגו צריך להיות תמונה (JPG, PNG או WebP).";

  function isPdf(file) {
    return file.type === "application/pdf" || /\.pdf$/i.test(file.name);
  }

  function isGif(file) {
    return file.type === "image/gif" || /\.gif$/i.test(file.name);
  }

  function isPng(file) {
    return file.type === "image/png" || /\.png$/i.test(file.name);
  }

  function dataURL(file) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () {
        resolve(reader.result);
      };
      reader.onerror = function () {
        reject(new Error(UNREADABLE));
      };
      reader.readAsDataURL(file);
    });
  }

  // The picture behind a data URL, its size known (orientation applied) but
  // not yet decoded in full.
  function picture(url) {
    return new Promise(function (resolve, reject) {
      var img = new Image();
      img.onload = function () {
        var w = img.naturalWidth;
        var h = img.naturalHeight;
        if (!w || !h || w * h > MAX_PIXELS) reject(new Error(BAD_PICTURE));
        else resolve(img);
      };
      img.onerror = function () {
        reject(new Error(BAD_PICTURE));
      };
      img.src = url;
    });
  }

  // The picture drawn at `factor` of its size, each side at least a pixel;
  // JPEG on white, or PNG.
  function redraw(img, factor, png) {
    var canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(img.naturalWidth * factor));
    canvas.height = Math.max(1, Math.round(img.naturalHeight * factor));
    var g = canvas.getContext("2d");
    if (!png) {
      g.fillStyle = "#fff";
      g.fillRect(0, 0, canvas.width, canvas.height);
    }
    g.drawImage(img, 0, 0, canvas.width, canvas.height);
    var out = png ? canvas.toDataURL("image/png") : canvas.toDataURL("image/jpeg", 0.88);
    canvas.width = canvas.height = 0;
    if (out.length < 30) throw new Error(BAD_PICTURE);
    return out;
  }

  function factorOf(img) {
    return Math.min(1, MAX_SIDE / Math.max(img.naturalWidth, img.naturalHeight));
  }

  // The file as a data URL, scaled down when it is large or heavy.
  function readFile(file) {
    return dataURL(file).then(function (url) {
      if (isPdf(file) || isGif(file)) return url;
      return picture(url).then(function (img) {
        var small = img.naturalWidth <= MAX_SIDE && img.naturalHeight <= MAX_SIDE;
        if (small && file.size < LIGHT_BYTES) return url;
        return redraw(img, factorOf(img), isPng(file));
      });
    });
  }

  function tooLarge(file) {
    return file.size > MAX_BYTES ? new Error("הקובץ " + file.name + " גדול מ-25MB") : null;
  }

  function put(url) {
    return Base.api("/api/mediaput", { data: url });
  }

  // Stores one file; resolves the service's reply, whose `file` is its name.
  function upload(file) {
    var large = tooLarge(file);
    if (large) return Promise.reject(large);
    return readFile(file).then(put);
  }

  // A logo is a still picture the screen can show beside the name: JPEG,
  // PNG and WebP go as pictures do; any other picture (a GIF) is redrawn as
  // PNG; a PDF is refused.
  function uploadLogo(file) {
    var large = tooLarge(file);
    if (large) return Promise.reject(large);
    if (isPdf(file)) return Promise.reject(new Error(LOGO_KINDS));
    var still = /^image\/(jpeg|png|webp)$/.test(file.type);
    if (still) return upload(file);
    return dataURL(file)
      .then(picture)
      .then(function (img) {
        return put(redraw(img, factorOf(img), true));
      });
  }

  return { readFile: readFile, upload: upload, uploadLogo: uploadLogo };
})();
