#include "encodings.h"

namespace mediagen {

const std::vector<Encoding>& encodings() {
    static const std::vector<Encoding> all = {
        {"MPEG-1 program stream", ".mpg", "-c:v mpeg1video -q:v 2 -c:a mp2 -b:a 128k -f mpeg", true,
         true},
        {"MPEG-2 program stream", ".mpg", "-c:v mpeg2video -q:v 2 -c:a mp2 -b:a 128k -f vob", true,
         true},
        {"H.264/AAC MP4", ".mp4",
         "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 128k", true, true},
        {"MJPEG AVI", ".avi", "-c:v mjpeg -q:v 2 -c:a pcm_s16le", true, true},
        // Without -avoid_negative_ts the MP3 encoder's delay moves every video frame after the
        // first one frame later.
        {"MPEG-4/MP3 AVI", ".avi",
         "-c:v mpeg4 -q:v 2 -c:a libmp3lame -b:a 128k -avoid_negative_ts disabled", true, true},
        {"MP3", ".mp3", "-vn -c:a libmp3lame -b:a 128k", false, true},
        // What video-on-demand servers segment: H.264/AAC in a transport stream.
        {"H.264/AAC MPEG-TS", ".ts",
         "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 128k -f mpegts",
         true, true},
        // Uncompressed 4:2:0, as capture programs write it.
        {"I420 AVI", ".avi", "-c:v rawvideo -pix_fmt yuv420p -vtag I420 -c:a pcm_s16le", true,
         true},
        // A keyframe each second, where seeks land.
        {"VP8/Vorbis WebM", ".webm",
         "-c:v libvpx -b:v 2M -g 25 -deadline good -cpu-used 4 -c:a libvorbis -q:a 4 -f webm", true,
         true},
        // What users bring beyond those, each as ffmpeg writes it.
        {"Matroska H.264/AAC", ".mkv",
         "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 128k", true, true},
        {"Matroska H.264/AC-3", ".mkv",
         "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a ac3 -b:a 192k", true, true},
        {"QuickTime H.264/AAC", ".mov",
         "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 128k -f mov", true,
         true},
        {"FLV (Sorenson/MP3)", ".flv", "-c:v flv -q:v 2 -c:a libmp3lame -b:a 128k -f flv", true,
         true},
        {"HEVC/AAC MP4", ".mp4",
         "-c:v libx265 -preset veryfast -crf 20 -pix_fmt yuv420p -tag:v hvc1 -x265-params "
         "log-level=error -c:a aac -b:a 128k",
         true, true},
        // 4:2:0, as cameras and servers make it (from RGB libvpx-vp9 would make 4:4:4, which
        // GStreamer's decoder under Wine does not take).
        {"VP9/Opus WebM", ".webm",
         "-c:v libvpx-vp9 -pix_fmt yuv420p -b:v 1M -g 25 -deadline good -cpu-used 5 -c:a libopus "
         "-b:a 96k -f webm",
         true, true},
        // ASF: GStreamer's "ugly" set demuxes it.
        {"WMV/WMA", ".wmv", "-c:v wmv2 -q:v 2 -c:a wmav2 -b:a 128k -f asf", true, true},
        {"M4A (AAC)", ".m4a", "-vn -c:a aac -b:a 128k -f ipod", false, true},
        {"FLAC", ".flac", "-vn -c:a flac -f flac", false, true},
        {"Ogg Vorbis", ".ogg", "-vn -c:a libvorbis -q:a 4 -f ogg", false, true},
        {"WMA", ".wma", "-vn -c:a wmav2 -b:a 128k -f asf", false, true},
    };
    return all;
}

std::string hlsLadderOptions(int loops, int seconds, const std::string& segments) {
    std::string options =
        "-filter_complex '[0:v]loop=loop=" + std::to_string(loops) +
        ":size=75:start=0,split=3[s0][s1][s2];[s0]scale=160:120[v0];[s1]scale=240:180,setsar=640/"
        "639[v1];"
        "[s2]null[v2];sine=frequency=440:sample_rate=44100:duration=" +
        std::to_string(seconds) +
        ",asplit=3[a0][a1][a2]' -map '[v0]' -map '[a0]' -map '[v1]' -map '[a1]' -map '[v2]' "
        "-map '[a2]' -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -keyint_min 25 "
        "-sc_threshold 0 -x264-params nal-hrd=cbr";
    const char* rates[3] = {"100k", "300k", "800k"};
    for (int v = 0; v < 3; ++v) {
        const std::string n = std::to_string(v);
        options += std::string(" -b:v:") + n + " " + rates[v] + " -maxrate:v:" + n + " " +
                   rates[v] + " -bufsize:v:" + n + " " + rates[v];
    }
    return options +
           " -c:a aac -b:a 48k -f hls -hls_time 1 -hls_playlist_type vod "
           "-var_stream_map 'v:0,a:0 v:1,a:1 v:2,a:2' -master_pl_name master.m3u8 "
           "-hls_segment_filename '" +
           segments + "'";
}

} // namespace mediagen
