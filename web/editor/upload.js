// Reading a chosen file for the media store and storing it. Large or heavy
// pictures are redrawn in the page at no more than 1920 pixels on the longer
// side before they travel; GIFs (which may move) and PDFs go as they are.
// Pictures are drawn the way they were taken (the camera's orientation
// applied), and a picture too large to decode safely is refused instead of
// hanging the window. A photo is decoded away from the page's thread and
// freed as soon as it is drawn, so that the window's memory comes back
// after each one.
var EdUpload = (function () {
  "use strict";
  var MAX_BYTES = 25000000;
  var LIGHT_BYTES = 1500000;
  var MAX_SIDE = 1920;
  var MAX_PIXELS = 100000000;
  var HEAD_BYTES = 131072;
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

  // Loads src in a picture element; resolves it once its size is known.
  function image(src) {
    return new Promise(function (resolve, reject) {
      var img = new Image();
      img.onload = function () {
        resolve(img);
      };
      img.onerror = function () {
        reject(new Error(BAD_PICTURE));
      };
      img.src = src;
    });
  }

  function sizeOfImage(img) {
    var w = img.naturalWidth;
    var h = img.naturalHeight;
    if (!w || !h || w * h > MAX_PIXELS) throw new Error(BAD_PICTURE);
    return { w: w, h: h };
  }

  // Loads the blob in a picture element through an address of its own,
  // given up once loaded.
  function imageOf(blob) {
    var src = URL.createObjectURL(blob);
    return image(src).then(
      function (img) {
        URL.revokeObjectURL(src);
        return img;
      },
      function (error) {
        URL.revokeObjectURL(src);
        throw error;
      }
    );
  }

  // The picture's size (orientation applied) before anything is decoded,
  // refused when there is none or when it is too large to decode safely.
  // It is read from the file's first bytes, which hold it in every common
  // kind, and from the whole file only when they do not: the window keeps
  // the content of every picture element it loaded for a while, and a
  // photo's head is small.
  function sizeOf(file) {
    return imageOf(file.slice(0, HEAD_BYTES, file.type))
      .catch(function () {
        return imageOf(file);
      })
      .then(sizeOfImage);
  }

  // The whole picture, orientation applied, ready to draw: decoded away
  // from the page's thread into a bitmap that is freed once drawn. What
  // that cannot decode (an SVG drawing, a damaged file that shows in part)
  // is drawn from a picture element instead.
  function decoded(file) {
    return createImageBitmap(file).catch(function () {
      return imageOf(file);
    });
  }

  function canvasOf(w, h) {
    var canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  function release(src) {
    if (src.close) src.close();
    else if (src.getContext) src.width = src.height = 0;
  }

  // The picture drawn at half its size while that is still at least w x h,
  // each half from the one before. A single draw to less than half the size
  // would take only some of the pixels (a grainy picture), and asking the
  // browser for a smoother draw makes it build and keep reduced copies of
  // the whole photo; halving gives a smooth picture (for a photo, the very
  // one a draw from a picture element gave) and leaves nothing behind.
  // Frees the picture; returns the last half.
  function halved(src, w, h) {
    var sw = src.naturalWidth || src.width;
    var sh = src.naturalHeight || src.height;
    while (sw / 2 >= w && sh / 2 >= h) {
      sw = Math.max(1, Math.round(sw / 2));
      sh = Math.max(1, Math.round(sh / 2));
      var half = canvasOf(sw, sh);
      half.getContext("2d").drawImage(src, 0, 0, sw, sh);
      release(src);
      src = half;
    }
    return src;
  }

  // The picture drawn at `factor` of its size, each side at least a pixel;
  // JPEG on white, or PNG. Frees the picture.
  function redraw(src, factor, png) {
    var w = Math.max(1, Math.round((src.naturalWidth || src.width) * factor));
    var h = Math.max(1, Math.round((src.naturalHeight || src.height) * factor));
    var canvas = canvasOf(w, h);
    var g = canvas.getContext("2d");
    if (!png) {
      g.fillStyle = "#fff";
      g.fillRect(0, 0, w, h);
    }
    src = halved(src, w, h);
    g.drawImage(src, 0, 0, w, h);
    release(src);
    var out = png ? canvas.toDataURL("image/png") : canvas.toDataURL("image/jpeg", 0.88);
    release(canvas);
    if (out.length < 30) throw new Error(BAD_PICTURE);
    return out;
  }

  function factorOf(size) {
    return Math.min(1, MAX_SIDE / Math.max(size.w, size.h));
  }

  // The picture in the file, of the given size, redrawn to fit in MAX_SIDE.
  function redrawFile(file, size, png) {
    return decoded(file).then(function (src) {
      return redraw(src, factorOf(size), png);
    });
  }

  // The file as a data URL, scaled down when it is large or heavy.
  function readFile(file) {
    return dataURL(file).then(function (url) {
      if (isPdf(file) || isGif(file)) return url;
      return sizeOf(file).then(function (size) {
        var small = size.w <= MAX_SIDE && size.h <= MAX_SIDE;
        if (small && file.size < LIGHT_BYTES) return url;
        return redrawFile(file, size, isPng(file));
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
    // Read first, so that a file that cannot be read is told as such.
    return dataURL(file)
      .then(function () {
        return sizeOf(file);
      })
      .then(function (size) {
        return redrawFile(file, size, true);
      })
      .then(put);
  }

  return { readFile: readFile, upload: upload, uploadLogo: uploadLogo };
})();
